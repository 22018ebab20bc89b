// Backups and restores stopped part-way: by a cancel, by the device going away, by the manager's
// destruction while the import dialog waits. Each ends with a clear status and leaves no archive,
// no temporary file and no changed slot.

#include <gtest/gtest.h>

#include "backup_fixtures.h"
#include "jobs/backup_container.h"
#include "jobs/ferrin_manager.h"
#include "jobs/import_apply_to_all.h"
#include "jobs/job_factory.h"
#include "jobs/manifest_archive.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/device_registry_stand_in.h"
#include "testing/import_dialog_driver.h"
#include "testing/job_runner.h"
#include "testing/message_pump.h"
#include "testing/worker_timings.h"

using namespace backup_fixtures;
using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::pumpUntil;
using ferrin::testing::SimulatedSlot;

namespace
{
// Command bytes of the device requests. The simulator attaches faults to them and counts requests
// by them, so a wrong value would leave runAndStop waiting for a request that does not come.
constexpr uint8_t dataReadPartial = 0x55, sampleReadChunk = 0x36, sampleWriteChunk = 0x46, dataWritePartial = 0x58;
// How long the simulator holds back the chosen answer. The stop has to arrive within this time to
// hit the job while it waits.
constexpr int holdMs = 300;

// The two ways runAndStop ends a job: cancel sets the task's stop flag, unplug makes the simulated
// device absent.
enum class Stop
{
    cancel,
    unplug
};

// Device 5 has a project with two samples in slot 1, the source of backups, and an empty writable
// slot 2, the target of restores. The registry is declared after the simulator it was given, so it
// is destroyed first.
struct BackupEndsTest : ::testing::Test
{
    BackupEndsTest()
    {
        // These two choices live outside the fixture and outlast a test, so they are set to known
        // values here; the destructor puts importToSamplePaths back to false.
        importApplyToAll = false;
        importToSamplePaths = true;
        sim.addSampleFolder ("/samples/long");
        putSamples (sim, samples);
        sim.setSlot ("/projects", 1, SimulatedSlot { "Song", payload, readWrite, true, metadataNaming (samples) });
        // Not in use and without content: the restore tests check for exactly this state after a
        // stopped job.
        sim.setSlot ("/projects", 2, SimulatedSlot { "", {}, readWrite, false });
        // One send each, so that a held answer is never asked for again and a gone device is
        // given up on within a second.
        registry.addSimulatedDevice (5, sim, ferrin::testing::unansweredCallGivesUp);
    }

    ~BackupEndsTest() override { importToSamplePaths = false; }

    // A restore archive of the slot's payload and its two samples, made from a finished backup.
    juce::File makeArchive()
    {
        auto t = std::make_shared<FerrinTask> (FerrinTaskType::backup, Locurl (5, "/projects/1", "", true, 0), Locurl::fromFile (scratch.folder), 0, false, false);
        auto job = createJob (t->type, t, registry);
        EXPECT_TRUE (runner.run (*job));
        EXPECT_EQ (t->status.load(), FerrinTaskStatus::done) << t->getMessage();
        const auto made = scratch / "Song.oyprj";
        // The archive moves to the one place that leftovers() leaves out. In the scratch folder
        // itself it would be reported as something the stopped job left behind.
        const auto kept = scratch.folder.getChildFile ("kept").getChildFile ("Song.oyprj");
        kept.getParentDirectory().createDirectory();
        made.moveFileTo (kept);
        for (const auto& s : samples)
            EXPECT_TRUE (registry.getDevice (5).lock()->fsDeleteFile (s.path).ok);
        // The backup and the deletions above have sent requests of their own. runAndStop counts
        // from an empty log, or it could stop the job too early. The samples are deleted so that
        // the restore has them to write.
        sim.clearRequestLog();
        return kept;
    }

    // Runs `task`'s job, holds the answer to the `occurrence`-th request of `command` and stops the
    // job while it waits for it.
    std::shared_ptr<FerrinTask> runAndStop (std::shared_ptr<FerrinTask> t, uint8_t command, int occurrence, Stop how)
    {
        // Set before the job starts, so that the chosen request cannot slip through with a prompt
        // answer.
        sim.addFault (command, Fault::lateAnswer (holdMs), occurrence);
        auto job = createJob (t->type, t, registry);
        runner.start (*job);
        if (t->source.isComputer())
        {
            // A job whose source is on the computer is a restore: it asks through the import
            // dialog and sends no sample or payload until OK is clicked. A backup shows no dialog.
            auto* dialog = ferrin::testing::waitForImportDialog();
            EXPECT_NE (dialog, nullptr);
            if (dialog != nullptr)
                dialog->okButton.triggerClick();
        }
        // Once the count reaches the occurrence, the request has arrived and its answer is being
        // held, so the job is now waiting for it.
        EXPECT_TRUE (pumpUntil ([&] { return sim.requestCount (command) >= occurrence; }));
        if (how == Stop::cancel)
            t->stop = true;
        else
            sim.setPresent (false);
        // The job has to be over before the caller reads the status or looks for files.
        EXPECT_TRUE (runner.waitForEnd (*job));
        return t;
    }

    // filesBelow compares whole relative paths, so the folder "kept" and the file in it are both
    // listed. The folder "jobtmp" may stay, but a file such as "jobtmp/x" would still be reported.
    std::string leftovers() const { return filesBelow (scratch.folder, { "jobtmp", "kept", "kept/Song.oyprj" }); }

    // 48000 stereo frames make 192000 bytes of audio per sample, enough for the second chunk
    // request that the cases wait for.
    const std::vector<DeviceSample> samples { { "/samples/long/one", deviceSampleBytes (48000, true, 1, 0, 47999, 1) },
                                              { "/samples/long/two", deviceSampleBytes (48000, true, 0, 0, 0, 2) } };
    // Long enough to be sent in several parts; the payload cases stop at the third.
    const Bytes payload = payloadOf (100000, 3);
    ScratchFolder scratch;
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    ferrin::testing::JobRunner runner;
};
} // namespace

namespace
{
// The occurrence counts from 1: with 2, the job is stopped while it waits for the answer to the
// second such request.
struct StopCase
{
    const char* what;
    uint8_t command;
    int occurrence;
    Stop how;
};

// Each case on a device of its own: one that went away is not plugged in again here.
struct BackupStoppedPartWay : BackupEndsTest, ::testing::WithParamInterface<StopCase>
{
};

// A fixture type apart from the backup's, so that each suite gets its own list of cases: read
// commands there, write commands here.
struct RestoreStoppedPartWay : BackupEndsTest, ::testing::WithParamInterface<StopCase>
{
};
} // namespace

TEST_P (BackupStoppedPartWay, LeavesNothing)
{
    const auto& c = GetParam();
    auto t = std::make_shared<FerrinTask> (FerrinTaskType::backup, Locurl (5, "/projects/1", "", true, 0), Locurl::fromFile (scratch.folder), 0, false, false);
    runAndStop (t, c.command, c.occurrence, c.how);
    EXPECT_EQ (t->status.load(), FerrinTaskStatus::failed);
    EXPECT_TRUE (t->getMessage().isNotEmpty());
    EXPECT_EQ (leftovers(), "");
}

// Stopping at the second or third request means earlier answers have already arrived, so there is
// partial data to clean up.
INSTANTIATE_TEST_SUITE_P (BackupEndsTest, BackupStoppedPartWay,
                          ::testing::Values (StopCase { "cancel in the sample download", sampleReadChunk, 2, Stop::cancel },
                                             StopCase { "cancel in the payload read", dataReadPartial, 3, Stop::cancel },
                                             StopCase { "unplugged in the sample download", sampleReadChunk, 2, Stop::unplug },
                                             StopCase { "unplugged in the payload read", dataReadPartial, 3, Stop::unplug }));

TEST_P (RestoreStoppedPartWay, LeavesTheSlotAsItWas)
{
    const auto& c = GetParam();
    // This runs a whole backup on the same device first, so it has to come before runAndStop adds
    // its fault.
    const auto archive = makeArchive();
    auto t = std::make_shared<FerrinTask> (FerrinTaskType::backup, Locurl::fromFile (archive), Locurl (5, "/projects/2", "", true, 0), 0, false, false);
    runAndStop (t, c.command, c.occurrence, c.how);
    EXPECT_EQ (t->status.load(), FerrinTaskStatus::failed);
    EXPECT_TRUE (t->getMessage().isNotEmpty());
    EXPECT_FALSE (sim.slot ("/projects/2")->inUse);
    EXPECT_TRUE (sim.slot ("/projects/2")->content.empty());
    EXPECT_EQ (leftovers(), "");
    // The window may close after the job has ended, so the message loop is pumped until it is
    // gone.
    EXPECT_TRUE (pumpUntil ([] { return ferrin::testing::importDialogWindowCount() == 0; }));
}

INSTANTIATE_TEST_SUITE_P (BackupEndsTest, RestoreStoppedPartWay,
                          ::testing::Values (StopCase { "cancel in a sample write", sampleWriteChunk, 2, Stop::cancel },
                                             StopCase { "cancel in the payload write", dataWritePartial, 3, Stop::cancel },
                                             StopCase { "unplugged in a sample write", sampleWriteChunk, 2, Stop::unplug },
                                             StopCase { "unplugged in the payload write", dataWritePartial, 3, Stop::unplug }));

TEST_F (BackupEndsTest, ACancelWhileTheDialogWaitsClosesIt)
{
    const auto archive = makeArchive();
    FerrinManager manager (registry, false);
    manager.addJob (FerrinTaskType::backup, Locurl::fromFile (archive), Locurl (5, "/projects/2", "", true, 0), false);
    ASSERT_NE (ferrin::testing::waitForImportDialog(), nullptr);

    // Removing a running task cancels it but keeps its row, which is why index 0 can still be read
    // below.
    manager.removeTask (0);
    ASSERT_TRUE (pumpUntil ([&] { return manager.getTasks()[0]->status.load() == FerrinTaskStatus::failed; }));
    EXPECT_EQ (manager.getTasks()[0]->getMessage(), "Canceled sending.");
    EXPECT_TRUE (pumpUntil ([] { return ferrin::testing::importDialogWindowCount() == 0; }));
    EXPECT_FALSE (sim.slot ("/projects/2")->inUse);
}

TEST_F (BackupEndsTest, TheManagerDestroyedWhileTheDialogWaitsReturnsAtOnce)
{
    const auto archive = makeArchive();
    auto manager = std::make_unique<FerrinManager> (registry, false);
    manager->addJob (FerrinTaskType::backup, Locurl::fromFile (archive), Locurl (5, "/projects/2", "", true, 0), false);
    ASSERT_NE (ferrin::testing::waitForImportDialog(), nullptr);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The dialog has not been answered at this point, so the destructor has to end the waiting job
    // by itself.
    manager.reset();
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;
    // The selector looks at the exit request every 50 ms; only a stalled machine takes longer.
    EXPECT_LT (tookMs, 2000.0);
    RecordProperty ("destructionMs", static_cast<int> (tookMs));
    // The window may outlast the manager, so its closing is awaited separately from the
    // destruction.
    EXPECT_TRUE (pumpUntil ([] { return ferrin::testing::importDialogWindowCount() == 0; }));
    EXPECT_FALSE (sim.slot ("/projects/2")->inUse);
}
