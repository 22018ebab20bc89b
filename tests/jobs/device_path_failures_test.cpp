// A job that the device cannot carry out for the place it names says why: a path longer than the
// device reads, a folder that is not there, a folder where a file should go.

#include <gtest/gtest.h>

#include "backup_fixtures.h"
#include "crafted_zip.h"
#include "device_job_fixture.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"

using ferrin::testing::DeviceJobFixture;
using ferrin::testing::onDevice;
using ferrin::testing::SimulatorConfig;
using ferrin::testing::withoutCommands;

namespace
{
constexpr uint8_t sampleCreateDir = 0x11;
// The sound package case takes all three away at once, so the folder in the way has to be reported
// on a device without any of them.
constexpr uint8_t sampleWriteCommands[] = { 0x40, 0x41, 0x46 };
constexpr uint8_t sampleOpenReader = 0x30, sampleDeleteFileId = 0x20;

// A folder below /samples whose path is `length` characters long.
std::string folderOfLength (size_t length)
{
    // The prefix alone is 9 characters, so a length of 260 adds 251 times "x"; a length of 9 or
    // less gives back the bare prefix, longer than asked for.
    std::string folder = "/samples/";
    while (folder.size() < length)
        folder += "x";
    return folder;
}

// Looks through what the simulator has logged since the last clearRequestLog, so the answer covers
// the job alone only if the log was cleared just before the run.
bool anyRequest (const DeviceJobFixture& f, uint8_t id)
{
    for (const auto& request : f.sim.requests())
        if (request.id == id)
            return true;
    return false;
}

// Each case fills a fresh simulated device, runs one job against it and compares the whole
// message, so a change of wording in the product has to be made here too.
TEST (DevicePathFailures, EachFailureSaysWhatIsWrongWithThePlace)
{
    ScratchFolder scratch;
    const auto wav = scratch / "snare.wav";
    ASSERT_TRUE (ferrin::testing::writeWavFile (wav, ferrin::testing::makeAudio (1, 500, [] (int, int i) { return 0.001f * static_cast<float> (i % 100); }), 48000.0, 16));
    // The manifest is an empty object: the job is expected to fail over the folder in its way, and
    // the message must name that and not the package's contents.
    const auto packageBytes = crafted_zip::zip ({ { "manifest.json", "{}" }, { "pad", "sound payload" } });
    const auto package = scratch / "pad.zip";
    ASSERT_TRUE (package.replaceWithData (packageBytes.getData(), packageBytes.getSize()));
    // The two long cases put "/kick" below this folder: 260 + 5 = 265 characters, the number their
    // messages quote, ten more than the device takes.
    const auto longFolder = folderOfLength (260); // the file's path is longer still

    struct Case
    {
        const char* name;
        SimulatorConfig config;
        // May be empty, for a device that needs nothing beyond the two folders each case starts
        // with.
        std::function<void (ferrin::testing::DeviceSimulator&)> content;
        int kind;
        Locurl source, destination;
        juce::String message;
        // 0 stands for no such claim and skips the check at the end of the loop.
        uint8_t neverSent; // a request the device must not see: the job knew better
    };
    // The messages show the name on the device, not the one in the destination: snare.wav is
    // written as /samples/snare and pad.zip as /presets/pad.pt-snd. The folders in the way must
    // therefore carry those converted names, or the jobs would not run into them.
    const Case cases[] = {
        { "a sample whose path is too long, saved to the computer", {}, [&] (auto& sim) { sim.putSampleFile (longFolder + "/kick", backup_fixtures::deviceSampleBytes (100, false, 0, 0, 0, 1)); }, FerrinTaskType::copy, onDevice (juce::String (longFolder), "kick", false, 100), Locurl::fromFile (scratch / "kick"), "The path is too long for the device: 265 characters, the device takes at most 255", sampleOpenReader },
        { "a file whose path is too long, deleted", {}, [&] (auto& sim) { sim.putSampleFile (longFolder + "/kick", { 1, 2 }); }, FerrinTaskType::remove, onDevice (juce::String (longFolder), "kick", false, 2), {}, "The path is too long for the device: 265 characters, the device takes at most 255", sampleDeleteFileId },
        { "a sample written into a missing folder of a device that makes no folders", withoutCommands ({ sampleCreateDir }), {}, FerrinTaskType::copy, Locurl::fromFile (wav), onDevice ("/samples/missing", "snare.wav", true), "Device failed with operation: the folder /samples/missing does not exist on the device", 0 },
        { "a sample written onto a folder's name", {}, [] (auto& sim) { sim.addSampleFolder ("/samples/snare"); }, FerrinTaskType::copy, Locurl::fromFile (wav), onDevice ("/samples", "snare.wav", true), "Device failed with operation: /samples/snare is a folder on the device", 0 },
        { "a sound package written onto a folder's name", withoutCommands ({ sampleWriteCommands[0], sampleWriteCommands[1], sampleWriteCommands[2] }),
          [] (auto& sim) { sim.addRawFolder ("/presets/pad.pt-snd"); },
          FerrinTaskType::copy, Locurl::fromFile (package), onDevice ("/presets", "pad.zip", true),
          "Device failed with operation: /presets/pad.pt-snd is a folder on the device", 0 },
        { "a sample the device still holds open from a cut-off transfer", {}, [] (auto& sim) { sim.respondTo (norvane::MidiRpcFsSampleOpenFileForWriteRequest ("/samples/snare", 100).data); }, FerrinTaskType::copy, Locurl::fromFile (wav), onDevice ("/samples", "snare.wav", true), "Device failed with operation: the device still has /samples/snare open from an earlier transfer; unplug the device and plug it in "
                                                                                                                                                                                                                                                                                        "again to free it",
          0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new fixture for every case keeps a folder or a half-open file of one case from
        // deciding the next.
        DeviceJobFixture f (c.config);
        ASSERT_TRUE (f.sim.addSampleFolder ("/samples"));
        ASSERT_TRUE (f.sim.addRawFolder ("/presets"));
        if (c.content)
            c.content (f.sim);
        // Cleared after the content is in place and before the job runs, so that nothing logged
        // during the set-up can count as a request of the job.
        f.sim.clearRequestLog();
        const auto task = DeviceJobFixture::makeTask (c.kind, c.source, c.destination);

        // True here means only that the job ran to its end; whether it worked is in its status,
        // which is Failed in all these cases.
        ASSERT_TRUE (f.run (task));

        EXPECT_EQ (task->getStatusText(), "Failed");
        EXPECT_EQ (task->getMessage(), c.message);
        if (c.neverSent != 0)
            EXPECT_FALSE (anyRequest (f, c.neverSent));
    }
}
} // namespace
