// Copy planning through the facade, the manager and the simulator on virtual MIDI ports.

#include <gtest/gtest.h>

#include "device_api/device_sample_format.h"
#include "device_api/query_keys.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/command_ids.h"
#include "testing/device_request_lines.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::Fault;
using ferrin::testing::FaultPlan;
using ferrin::testing::pumpUntil;

namespace
{
using ferrin::testing::readDirCommand;

struct CopyPlanningStack : ::testing::Test
{
    CopyPlanningStack()
    {
        // A device with the sample file system only: folders copied to it take their audio files.
        auto ids = ferrin::testing::SimulatorConfig::everyCommandTheSystemSends();
        std::erase_if (ids, [] (uint8_t id) { return id == 0x14 || id == 0x33 || id == 0x34 || id == 0x43 || id == 0x44; });
        stack.sim.setSupportedCommands (ids);
        stack.sim.addSampleFolder ("/samples");
        device = stack.connectSimulator();
        pumpUntil ([&] {
            const auto connected = stack.registry.getDevice (device).lock();
            return connected != nullptr && connected->getStereoSupportInfo().valueType != 0;
        });
    }

    // The planning has queued `count` tasks and every one of them has ended.
    bool allEnded (size_t count)
    {
        return pumpUntil ([&] { return stack.manager().getTasks().size() == count && stack.allTasksEnded(); });
    }

    juce::File wav (const juce::String& relative, int frames)
    {
        const auto f = scratch / relative;
        f.getParentDirectory().createDirectory();
        ferrin::testing::writeWavFile (f, ferrin::testing::makeAudio (2, frames, [] (int c, int i) { return 0.2f * std::sin (0.01f * static_cast<float> (i * (c + 1))); }),
                                       48000.0, 16);
        return f;
    }

    static juce::MemoryBlock samplesOf (const juce::File& file)
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        juce::MemoryBlock block;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            block.append (audio.getReadPointer (c), sizeof (float) * static_cast<size_t> (audio.getNumSamples()));
        return block;
    }

    ScratchFolder scratch;
    ferrin::testing::JobStack stack;
    int device = 0;
};

TEST_F (CopyPlanningStack, AFolderTreeToTheDeviceAndBack)
{
    ASSERT_NE (device, 0);
    const auto kick = wav ("Music/Kit/kick.wav", 3000);
    const auto snare = wav ("Music/Kit/Sub/snare.wav", 2000);
    (scratch / "Music/Kit/notes.txt").replaceWithText ("not audio");
    // The copy job writes into folders that exist on the device; it makes none.
    ASSERT_TRUE (stack.sim.addSampleFolder ("/samples/Kit/Sub"));
    ASSERT_TRUE (stack.sim.addSampleFolder ("/samples/Kit/Empty"));

    stack.api->copy (Locurl::fromFile (scratch / "Music/Kit"), { device, "/samples", "" });
    ASSERT_TRUE (allEnded (2));
    ASSERT_EQ (stack.manager().getTasks().size(), 2u);
    for (const auto& task : stack.manager().getTasks())
        EXPECT_EQ (task->status, FerrinTaskStatus::done) << task->getMessage();
    EXPECT_TRUE (stack.sim.sampleFile ("/samples/Kit/kick").has_value());
    EXPECT_TRUE (stack.sim.sampleFile ("/samples/Kit/Sub/snare").has_value());

    // Odd entries the device lists: ".." is skipped, "a/b" is taken as "/b".
    stack.sim.addListedSampleEntry ("/samples/Kit", { 0, 0, false, 'D', ".." });
    stack.sim.addListedSampleEntry ("/samples/Kit", { 1, 4, false, 'F', "a/b" });
    stack.api->clearAll();
    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().empty(); }));

    const auto out = scratch / "out";
    ASSERT_TRUE (out.createDirectory());
    stack.api->copyFromMachine (Locurl (device, "/samples", "Kit", true, 0), Locurl::fromFile (out.getChildFile ("Kit")));
    // kick, snare, the empty folder and "/b"
    ASSERT_TRUE (allEnded (4));
    int slashB = 0, dotDot = 0;
    for (const auto& task : stack.manager().getTasks())
    {
        slashB += task->source.name == "/b" ? 1 : 0;
        dotDot += task->source.name == ".." ? 1 : 0;
    }
    EXPECT_EQ (slashB, 1);
    EXPECT_EQ (dotDot, 0);

    // The audio trees are equal (the device sample is 16-bit at 48 kHz, as the source).
    EXPECT_EQ (samplesOf (out.getChildFile ("Kit/kick.wav")), samplesOf (kick));
    EXPECT_EQ (samplesOf (out.getChildFile ("Kit/Sub/snare.wav")), samplesOf (snare));
    EXPECT_FALSE (out.getChildFile ("Kit/notes.txt").exists());
    // The empty folder is made where its files would go, beside kick and Sub.
    EXPECT_TRUE (out.getChildFile ("Kit/Empty").isDirectory());
    EXPECT_FALSE (out.getChildFile ("Kit/samples").exists());
}

TEST_F (CopyPlanningStack, DestroyingTheFacadeDuringALongListingReturnsSoon)
{
    ASSERT_NE (device, 0);
    stack.sim.addSampleFolder ("/samples/Big");
    stack.sim.addFault (readDirCommand, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);
    const auto before = stack.sim.requestCount (readDirCommand);
    stack.api->copy (Locurl (device, "/samples", "Big", true, 0), { LocurlLocation::computer, (scratch / "out").getFullPathName(), "/samples" });
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (readDirCommand) > before; }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    stack.api.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    std::cout << "Facade destroyed during a listing in " << elapsed << " ms\n";
    // Within 100 ms on an idle machine; the bound leaves room for a loaded one.
    EXPECT_LT (elapsed, 1000.0);
}

// The marker folder that checks an empty listing is removed also when the planning is told to stop
// while the device makes it: it would stay in the user's folder.
TEST_F (CopyPlanningStack, ThePlanningStoppedDuringTheCheckLeavesNoMarker)
{
    ASSERT_NE (device, 0);
    ASSERT_TRUE (stack.sim.addSampleFolder ("/samples/Empty"));
    constexpr uint8_t createDirCommand = 0x11;
    const auto before = stack.sim.requestCount (createDirCommand);
    // The device makes the marker at once and answers late: the planning is stopped meanwhile.
    stack.sim.addFault (createDirCommand, Fault::lateAnswer (500));
    stack.api->copyFromMachine (Locurl (device, "/samples", "Empty", true, 0), Locurl::fromFile (scratch / "out/Empty"));
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (createDirCommand) == before + 1; }));

    stack.api.reset();

    EXPECT_TRUE (pumpUntil ([&] { return ! stack.sim.isSampleFolder ("/samples/Empty/.ferrin-listing-check"); }, 10000));
    EXPECT_TRUE (stack.sim.isSampleFolder ("/samples/Empty"));
}

// Saving a device folder whose listing goes unanswered: the queue shows a failed task that names
// the folder, and the window went on meanwhile.
TEST_F (CopyPlanningStack, AnUnansweredListingIsAFailedTaskInTheQueue)
{
    ASSERT_NE (device, 0);
    stack.sim.putSampleFile ("/samples/Kit/kick", { 1, 2, 3 });
    stack.sim.addFault (readDirCommand, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);
    const auto out = scratch / "out";

    stack.api->copyFromMachine (Locurl (device, "/samples", "Kit", true, 0), Locurl::fromFile (out.getChildFile ("Kit")));
    ASSERT_TRUE (allEnded (1));
    const auto task = stack.manager().getTasks()[0];
    EXPECT_EQ (task->getStatusText(), "Failed");
    EXPECT_EQ (task->getName(), "Kit");
    EXPECT_EQ (task->getMessage(), "Could not list \"/samples/Kit\": The device did not answer");

    // Retried, it stays failed: no job could copy a folder it cannot list.
    task->retry = true;
    task->fireCallbackAsync (&FerrinTask::Listener::retryRequested);
    ASSERT_TRUE (ferrin::testing::pumpPostedMessages());
    EXPECT_EQ (stack.manager().getJobCount(), 0);
    EXPECT_EQ (task->getStatusText(), "Failed");
    EXPECT_FALSE (out.exists());
}

// A device answers a listing it refuses with no entries, as it lists an empty folder. Saved to the
// computer, a folder whose listing the device refuses is a failed row that names it and says why,
// never an empty folder with every row Done; the device keeps everything, the marker folder of the
// check included.
TEST_F (CopyPlanningStack, ARefusedListingIsAFailedRowNeverAnEmptyFolder)
{
    ASSERT_NE (device, 0);
    // Kit holds only the folder Sub, so that the listings of the planning are the first ones the
    // device gets: the copies check their samples against listings too.
    std::vector<uint8_t> sample;
    ASSERT_TRUE (norvane::midi_rpc::encodeAudioBufferForDevice (std::vector<int16_t> (480, 1000), sample, false, 480, 48000.0, 0, 0, 0).ok);
    ASSERT_TRUE (stack.sim.putSampleFile ("/samples/Kit/Sub/kick", sample));
    ASSERT_TRUE (stack.sim.putSampleFile ("/samples/Kit/Sub/snare", sample));
    struct Case
    {
        int firstRefused; // 1: the listing of Kit, 2: that of Kit/Sub
        int refusals;
        const char* unlisted; // the folder of the failed row; none when a single refusal is made good
    };
    const Case cases[] = {
        { 1, 1, nullptr },
        { 1, 2, "/samples/Kit" },
        { 1, 3, "/samples/Kit" },
        { 1, 10, "/samples/Kit" },
        { 2, 2, "/samples/Kit/Sub" },
        { 2, 10, "/samples/Kit/Sub" },
    };
    int run = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("listing " + std::to_string (c.firstRefused) + " refused " + std::to_string (c.refusals) + " times");
        stack.api->clearAll();
        ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().empty(); }));
        stack.sim.clearFaults();
        stack.sim.addFault (readDirCommand, Fault::refusal(), c.firstRefused, c.refusals);
        const auto out = scratch / ("out" + juce::String (run++));
        ASSERT_TRUE (out.createDirectory());

        stack.api->copyFromMachine (Locurl (device, "/samples", "Kit", true, 0), Locurl::fromFile (out.getChildFile ("Kit")));

        const bool whole = c.unlisted == nullptr;
        ASSERT_TRUE (allEnded (whole ? 2 : 1));
        for (const auto& task : stack.manager().getTasks())
            EXPECT_EQ (task->getStatusText(), whole ? "Done" : "Failed") << task->getMessage();
        if (! whole)
            EXPECT_EQ (stack.manager().getTasks()[0]->getMessage(), "Could not list \"" + juce::String (c.unlisted) + "\": the device refused to list it");
        EXPECT_EQ (out.getChildFile ("Kit/Sub/kick.wav").existsAsFile(), whole);
        EXPECT_EQ (out.getChildFile ("Kit/Sub/snare.wav").existsAsFile(), whole);
        EXPECT_TRUE (whole || ! out.getChildFile ("Kit").exists());
        EXPECT_TRUE (stack.sim.sampleFile ("/samples/Kit/Sub/kick").has_value());
        EXPECT_TRUE (stack.sim.sampleFile ("/samples/Kit/Sub/snare").has_value());
        EXPECT_FALSE (stack.sim.isSampleFolder ("/samples/Kit/.ferrin-listing-check"));
        EXPECT_FALSE (stack.sim.isSampleFolder ("/samples/Kit/Sub/.ferrin-listing-check"));
    }
}

// The marker folder of the empty-folder check is the program's, never the user's: a refused removal
// is asked for again, and a marker that stayed anyway (an earlier check cut off) is removed by the
// next listing of its folder and never saved to the computer as one of the user's folders.
TEST_F (CopyPlanningStack, TheListingMarkerIsNeverLeftNorSaved)
{
    ASSERT_NE (device, 0);
    const std::string marker = "/.ferrin-listing-check";
    struct Case
    {
        const char* name;
        const char* folder;
        int refusedRemovals; // of the marker this listing's check makes
        bool leftBefore;     // a marker stayed from an earlier check
        const char* file;    // a file of the user's in the folder, if any
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        { "the marker's removal refused once", "/samples/Empty", 1, false, nullptr, { "ReadDir /samples/Empty", "CreateDir /samples/Empty" + marker, "ReadDir /samples/Empty", "DeleteDir /samples/Empty" + marker, "DeleteDir /samples/Empty" + marker } },
        { "a marker left in an empty folder", "/samples/Left", 0, true, nullptr, { "ReadDir /samples/Left", "DeleteDir /samples/Left" + marker } },
        { "a marker left beside a file", "/samples/Kit", 0, true, "kick",
          // The last listing is the copy's check of the sample it read.
          { "ReadDir /samples/Kit", "DeleteDir /samples/Kit" + marker, "ReadDir /samples/Kit" } },
    };
    std::vector<uint8_t> sample;
    ASSERT_TRUE (norvane::midi_rpc::encodeAudioBufferForDevice (std::vector<int16_t> (480, 1000), sample, false, 480, 48000.0, 0, 0, 0).ok);
    int run = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        stack.api->clearAll();
        ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().empty(); }));
        stack.sim.clearFaults();
        const juce::String folder (c.folder);
        ASSERT_TRUE (stack.sim.addSampleFolder (c.folder));
        if (c.leftBefore)
            ASSERT_TRUE (stack.sim.addSampleFolder (c.folder + marker));
        if (c.file != nullptr)
            ASSERT_TRUE (stack.sim.putSampleFile (c.folder + std::string ("/") + c.file, sample));
        if (c.refusedRemovals > 0)
            stack.sim.addFault (ferrin::testing::sampleDeleteDirCommand, Fault::refusal(), 1, c.refusedRemovals);
        const auto out = scratch / ("marker" + juce::String (run++));
        ASSERT_TRUE (out.createDirectory());
        const auto saved = out.getChildFile (folder.fromLastOccurrenceOf ("/", false, false));
        stack.sim.clearRequestLog();

        stack.api->copyFromMachine (Locurl (device, "/samples", saved.getFileName(), true, 0), Locurl::fromFile (saved));

        ASSERT_TRUE (allEnded (1));
        const auto task = stack.manager().getTasks()[0];
        EXPECT_EQ (task->getStatusText(), "Done") << task->getMessage();
        EXPECT_FALSE (stack.sim.isSampleFolder (c.folder + marker));
        EXPECT_TRUE (saved.isDirectory());
        EXPECT_FALSE (saved.getChildFile (".ferrin-listing-check").exists());
        EXPECT_EQ (saved.getChildFile (juce::String (c.file) + ".wav").existsAsFile(), c.file != nullptr);
        // The folder requests (the window's own data listings go on beside them).
        auto lines = ferrin::testing::requestLines (stack.sim.requests());
        std::erase_if (lines, [] (const std::string& line) {
            return ! (line.starts_with ("ReadDir ") || line.starts_with ("CreateDir ") || line.starts_with ("DeleteDir "));
        });
        EXPECT_EQ (lines, c.requests);
    }
}

TEST_F (CopyPlanningStack, UnpluggedDuringAListingStopsThePlanning)
{
    ASSERT_NE (device, 0);
    stack.sim.putSampleFile ("/samples/A/x", { 1, 2, 3 });
    stack.sim.putSampleFile ("/samples/A/S/y", { 4 });
    stack.sim.putSampleFile ("/samples/A/T/z", { 5 });
    // The first listing is answered; the second (a sub-folder) never is.
    // The listing that should show the marker comes late: the planning is stopped while it waits.
    stack.sim.addFault (readDirCommand, Fault::lateAnswer (1000), 2);
    const auto before = stack.sim.requestCount (readDirCommand);
    stack.api->copy (Locurl (device, "/samples", "A", true, 0), { LocurlLocation::computer, (scratch / "out").getFullPathName(), "/samples" });
    ASSERT_TRUE (pumpUntil ([&] { return stack.sim.requestCount (readDirCommand) >= before + 2; }));

    stack.unplug();
    ASSERT_TRUE (pumpUntil ([&] { return stack.api->getPlanningStepCount() == 0; }));
    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().size() == 1; }));
    EXPECT_EQ (stack.manager().getTasksBeingListed(), 0);
    EXPECT_EQ (stack.manager().getTasks()[0]->source.name, "x");
    // Nothing more is listed or queued once the device is gone.
    EXPECT_EQ (stack.sim.requestCount (readDirCommand), before + 2);
    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getJobCount() == 0; }));
    EXPECT_EQ (stack.manager().getTasks().size(), 1u);
}
} // namespace
