// The copy and restore jobs write into folders the device may not have yet (the drop page's dated
// folder, a project's own sample folder): they make the missing ones first.

#include <gtest/gtest.h>

#include "device_job_fixture.h"
#include "jobs/device_folder_creation.h"
#include "scratch_folder.h"
#include "state/path_strings.h"
#include "testing/audio_fixtures.h"
#include "testing/log_capture.h"

using ferrin::testing::DeviceJobFixture;
using ferrin::testing::Fault;
using ferrin::testing::onDevice;

namespace
{
// Looked up in the simulator's request log to count what a job asked for, and used to pick the
// command a fault applies to.
constexpr uint8_t sampleCreateDirCommand = 0x11, rawCreateDirCommand = 0x15, sampleOpenWriterCommand = 0x40;

// Takes the sample file commands out of the full list, folder creation and opening a writer among
// them. A copy to a device with this list has to go through the raw file system.
std::vector<uint8_t> withoutSampleFileSystem()
{
    auto ids = ferrin::testing::SimulatorConfig::everyCommandTheSystemSends();
    std::erase_if (ids, [] (uint8_t id) { return id == 0x10 || id == 0x11 || id == 0x22 || id == 0x40 || id == 0x41; });
    return ids;
}

// Writes 480 frames at 48 kHz, which is 10 ms, of a small ramp that repeats after 100 frames.
// Returning the file lets a caller create and keep it in one expression.
juce::File shortWav (const juce::File& file)
{
    ferrin::testing::writeWavFile (file, ferrin::testing::makeAudio (1, 480, [] (int, int f) { return 0.001f * static_cast<float> (f % 100); }), 48000.0, 16);
    return file;
}
} // namespace

// The number of creation requests is checked as well as the result: "/2024-05-01/Kit" needs two,
// one for each level, while "/samples/new" needs one because "/samples" is there already.
TEST (DeviceFolderCreation, TheCopyJobMakesTheMissingFoldersOfItsDestination)
{
    ScratchFolder scratch;
    const auto kick = shortWav (scratch / "kick.wav");
    const struct
    {
        const char* what;
        const char* folder;
        const char* existing; // made beforehand
        int created;          // folder creations asked for
    } cases[] = {
        { "the drop page's dated folder", "/2024-05-01", nullptr, 1 },
        { "two levels below the root", "/2024-05-01/Kit", nullptr, 2 },
        { "below a folder that is there", "/samples/new", "/samples", 1 },
        { "a folder that is there", "/samples", "/samples", 0 },
        { "with a trailing slash", "/samples/new/", "/samples", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new device for each case, so that folders made by one case cannot spare the next one a
        // request.
        DeviceJobFixture f;
        if (c.existing != nullptr)
            f.sim.addSampleFolder (c.existing);
        // From here on the log holds only what the job asks for, which the count at the end relies
        // on.
        f.sim.clearRequestLog();
        const auto task = DeviceJobFixture::makeTask (FerrinTaskType::copy, Locurl::fromFile (kick), onDevice (c.folder, "kick.wav", true));
        // A true result only says that the job came to its end; whether the copy worked is in the
        // task's status.
        ASSERT_TRUE (f.run (task));
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
        // The last case ends in a slash, and appending "/kick" to it as it stands would give a
        // path with two slashes in a row.
        const auto folder = removeTrailingSlash (c.folder).toStdString();
        EXPECT_TRUE (f.sim.isSampleFolder (folder));
        EXPECT_TRUE (f.sim.sampleFile (folder + "/kick").has_value());
        EXPECT_EQ (f.sim.requestCount (sampleCreateDirCommand), c.created);
    }
}

// With the sample commands missing, the folders must be made by the raw command: "/presets" and
// the dated one below it, hence two requests. The package also changes its extension on the way,
// from Bass.ptpst to Bass.pt-snd.
TEST (DeviceFolderCreation, TheCopyJobMakesTheFolderOfAPackageOnTheRawFileSystem)
{
    ScratchFolder scratch;
    juce::ZipFile::Builder builder;
    // The builder takes ownership of the streams, and the final true makes each stream keep its
    // own copy of the bytes.
    builder.addEntry (new juce::MemoryInputStream ("{}", 2, true), 5, "manifest.json", {});
    builder.addEntry (new juce::MemoryInputStream ("sound bytes", 11, true), 5, "Bass", {});
    juce::MemoryOutputStream zip;
    builder.writeToStream (zip, nullptr);
    const auto package = scratch / "Bass.ptpst";
    ASSERT_TRUE (package.replaceWithData (zip.getData(), zip.getDataSize()));

    ferrin::testing::SimulatorConfig rawOnly;
    rawOnly.supportedCommands = withoutSampleFileSystem();
    DeviceJobFixture f (rawOnly);
    const auto task = DeviceJobFixture::makeTask (FerrinTaskType::copy, Locurl::fromFile (package), onDevice ("/presets/2024-05-01", "Bass.ptpst", true));
    ASSERT_TRUE (f.run (task));
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
    EXPECT_TRUE (f.sim.isRawFolder ("/presets/2024-05-01"));
    EXPECT_TRUE (f.sim.rawFile ("/presets/2024-05-01/Bass.pt-snd").has_value());
    EXPECT_EQ (f.sim.requestCount (rawCreateDirCommand), 2);
}

// The destination is two levels deep, yet the message names "/2024-05-01": the job gives up at the
// first folder it cannot make and does not go on to Kit.
TEST (DeviceFolderCreation, AFolderThatCannotBeMadeFailsTheCopySayingSo)
{
    ScratchFolder scratch;
    const auto kick = shortWav (scratch / "kick.wav");
    const struct
    {
        const char* what;
        std::function<void (ferrin::testing::DeviceSimulator&)> arrange;
        const char* message;
    } cases[] = {
        { "a file in the way", [] (auto& sim) { sim.putSampleFile ("/2024-05-01", { 1, 2 }); },
          "Could not create the folder /2024-05-01 on the device: a file of that name is in the way" },
        { "the device refuses", [] (auto& sim) { sim.addFault (sampleCreateDirCommand, Fault::refusal()); },
          "Could not create the folder /2024-05-01 on the device" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DeviceJobFixture f;
        c.arrange (f.sim);
        const auto task = DeviceJobFixture::makeTask (FerrinTaskType::copy, Locurl::fromFile (kick), onDevice ("/2024-05-01/Kit", "kick.wav", true));
        ASSERT_TRUE (f.run (task));
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
        // Only the beginning is compared, so text after it does not matter. In the refusal case
        // the expected text is also the beginning of the other case's message, so that row does
        // not rule out the "in the way" ending.
        EXPECT_TRUE (task->getMessage().startsWith (c.message)) << task->getMessage();
        // The folders come before the file: when one fails, no writer may have been opened on the
        // device.
        EXPECT_EQ (f.sim.requestCount (sampleOpenWriterCommand), 0);
    }
}
