// Dropping computer files on the drop page of a simulated device, end to end in process: the drop
// handlers are called with the paths an operating-system drop brings, the jobs run on the
// simulator, and a backup's restore asks through the import dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <juce_audio_formats/juce_audio_formats.h>

#include "../jobs/backup_fixtures.h"
#include "../jobs/scratch_folder.h"
#include "jobs/import_choices.h"
#include "pages/drop/drop_page.h"
#include "state/identifiers.h"
#include "testing/import_dialog_driver.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using namespace backup_fixtures;
using ferrin::testing::pumpUntil;
using ferrin::testing::SimulatedSlot;

namespace
{
// Holds a simulated device, a scratch folder for the backups and the page between them. A test
// first backs slots up, then changes the device, then drops the backups; the backup tasks stay in
// the manager's list, so later task counts include them.
struct DropPageRestore : ::testing::Test
{
    // These are globals shared by the tests of the process, so each test sets them to known values
    // instead of taking what an earlier one left.
    DropPageRestore()
    {
        importApplyToAll = false;
        importToSamplePaths = false;
        importOnlyMissingSamples = true;
    }
    // Ticking "apply to all" in a dialog would otherwise outlast the test and keep later imports
    // from asking.
    ~DropPageRestore() override { importApplyToAll = false; }

    // Waits for the last of at least count tasks to end, well or badly. The task is returned even
    // when the wait times out, so the caller has to check its status; at least one task must
    // exist.
    std::shared_ptr<FerrinTask> lastTaskWhenEnded (size_t count)
    {
        pumpUntil ([&] {
            const auto& tasks = stack.manager().getTasks();
            // Until the new task is queued, the last one is an earlier task that has already ended
            // and would stop the wait at once.
            if (tasks.size() < count)
                return false;
            const auto status = tasks.back()->status.load();
            return status == FerrinTaskStatus::done || status == FerrinTaskStatus::failed;
        });
        return stack.manager().getTasks().back();
    }

    // Makes the page before the device comes, as the page viewer makes it at start-up, then connects
    // the simulator; its device index, or 0.
    int makePageAndConnect()
    {
        page = std::make_unique<DropPage> (stack.devices, legacy, *stack.api, mainView, stack.cache);
        page->setSize (800, 500);
        return stack.connectSimulator();
    }

    // Backs the project slots up into the scratch folder; true when every backup was made.
    bool backUp (int device, const std::vector<std::string>& slots)
    {
        for (const auto& slot : slots)
            stack.api->upload (device, slot, scratch.folder.getFullPathName().toStdString(), false);
        // The count is needed as well: allTasksEnded is true for an empty list, so without it the
        // wait could end before the first backup is queued.
        if (! pumpUntil ([&] { return stack.manager().getTasks().size() >= slots.size() && allTasksEnded(); }))
            return false;
        // Ended includes failed, so success is checked separately.
        return std::all_of (stack.manager().getTasks().begin(), stack.manager().getTasks().end(),
                            [] (const auto& task) { return task->status.load() == FerrinTaskStatus::done; });
    }

    bool allTasksEnded()
    {
        const auto& tasks = stack.manager().getTasks();
        return std::all_of (tasks.begin(), tasks.end(), [] (const auto& task) {
            const auto status = task->status.load();
            return status == FerrinTaskStatus::done || status == FerrinTaskStatus::failed;
        });
    }

    ScratchFolder scratch;
    ferrin::testing::JobStack stack;
    juce::ValueTree legacy { IDs::LEGACYSYX }, mainView { IDs::MAINVIEW };
    // Declared last so that it goes first: the page is built on the stack, the trees and the cache
    // above.
    std::unique_ptr<DropPage> page;
};
} // namespace

TEST_F (DropPageRestore, ABackupDroppedOnThePageAsksForItsMissingSamplesAndSendsThem)
{
    const std::vector<DeviceSample> samples { { "/samples/drums/kick", deviceSampleBytes (4800, false, 1, 100, 4000, 1) },
                                              { "/samples/drums/snare", deviceSampleBytes (3000, false, 0, 0, 0, 2) } };
    const auto payload = payloadOf (20000, 3);
    putSamples (stack.sim, samples);
    // The slot's name becomes the file's name: "Beat" in slot 3 is backed up as Beat.oyprj.
    stack.sim.setSlot ("/projects", 3, SimulatedSlot { "Beat", payload, readWrite, true, metadataNaming (samples) });
    const int device = makePageAndConnect();
    ASSERT_NE (device, 0);
    ASSERT_TRUE (backUp (device, { "/projects/3" }));
    const auto archive = scratch.folder.getChildFile ("Beat.oyprj");
    ASSERT_TRUE (archive.existsAsFile());

    // The snare leaves the device; the kick stays. The simulator writes no file into a folder it
    // does not have, and the restore job makes none.
    stack.sim.addSampleFolder ("/projects");
    stack.sim.addSampleFolder ("/projects/Beat");
    const auto connected = stack.registry.getDevice (device).lock();
    ASSERT_NE (connected, nullptr);
    ASSERT_TRUE (connected->fsDeleteFile ("/samples/drums/snare").ok);

    // The search for an empty slot reads the cached listing, so the drop waits until "/projects"
    // has been listed.
    ASSERT_TRUE (pumpUntil ([&] { return stack.cache.hasListing (2, "/projects"); }));
    page->fileDragEnter ({ archive.getFullPathName() }, 5, 5);
    page->filesDropped ({ archive.getFullPathName() }, 5, 5);
    // The backup is the first task and the restore the second.
    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().size() == 2; }));

    auto* dialog = ferrin::testing::waitForImportDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (ferrin::testing::findImportDialogWindow()->getName(), "Import Project");
    // The project names two samples; the kick is still on the device, so the snare alone is
    // missing.
    EXPECT_EQ (dialog->missingLabel.getText(), "1 of them are missing on your device.");
    EXPECT_FALSE (dialog->applyToAllButton.isVisible());
    // triggerClick posts the click instead of running it, so it takes effect while the next wait
    // pumps messages.
    dialog->okButton.triggerClick();

    const auto restore = lastTaskWhenEnded (2);
    ASSERT_EQ (restore->status.load(), FerrinTaskStatus::done) << restore->getMessage();
    EXPECT_EQ (restore->destination.path, "/projects/1") << "the first empty slot";
    EXPECT_EQ (stack.sim.slot ("/projects/1")->content, payload);
    // The snare arrives in the project's folder under the last part of its old path, not back at
    // /samples/drums/snare.
    const auto stored = stack.sim.sampleFile ("/projects/Beat/snare");
    ASSERT_TRUE (stored.has_value());
    // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of bytes.
    EXPECT_TRUE (*stored == samples[1].bytes);
    EXPECT_FALSE (stack.sim.sampleFile ("/projects/Beat/kick").has_value()) << "present samples stay where they are";
    EXPECT_TRUE (pumpUntil ([] { return ferrin::testing::importDialogWindowCount() == 0; }));
}

TEST_F (DropPageRestore, AWavAndAProjectDroppedTogetherBecomeASampleCopyAndAProjectRestore)
{
    const auto payload = payloadOf (12000, 7);
    stack.sim.setSlot ("/projects", 3, SimulatedSlot { "Tune", payload, readWrite, true, metadataNaming ({}) });
    const int device = makePageAndConnect();
    ASSERT_NE (device, 0);
    ASSERT_TRUE (backUp (device, { "/projects/3" }));
    const auto project = scratch.folder.getChildFile ("Tune.oyprj");
    ASSERT_TRUE (project.existsAsFile());

    // A real WAV from the desktop; it goes to the device folder named on the page, which the test makes.
    const auto wav = scratch.folder.getChildFile ("desk").getChildFile ("kick.wav");
    ASSERT_TRUE (wav.getParentDirectory().createDirectory());
    {
        // The block ends the writer before the drop: its destructor completes the WAV header and
        // closes the stream it owns. Until then the file on disk is unfinished.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> buffer (1, 4800);
        // A quiet sine: 0.05 radians a sample at 48000 Hz is about 382 Hz with a peak of 0.5, and
        // 4800 samples last 0.1 s.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, std::sin (static_cast<float> (i) * 0.05f) * 0.5f);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }
    // Read from the page because its default name contains the current date.
    const auto deviceFolder = page->getDeviceFolderEditor().getText().toStdString();
    ASSERT_TRUE (stack.sim.addSampleFolder (deviceFolder));

    ASSERT_TRUE (pumpUntil ([&] { return stack.cache.hasListing (2, "/projects"); }));
    const juce::StringArray paths { wav.getFullPathName(), project.getFullPathName() };
    page->fileDragEnter (paths, 5, 5);
    page->filesDropped (paths, 5, 5);
    // One backup, one sample copy and one project restore.
    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().size() == 3; }));

    // The project names no samples: there is nothing to ask, and no dialog may hold the restore.
    int dialogs = 0;
    // A dialog that does appear is confirmed, so the restore can go on and the test fails on the
    // count below instead of on a timeout. The count goes up once per poll, not per window, which
    // is enough to tell none from some.
    ASSERT_TRUE (pumpUntil ([&] {
        if (auto* dialog = ferrin::testing::findImportDialog())
        {
            ++dialogs;
            dialog->okButton.triggerClick();
        }
        return (stack.manager().getTasks().size() >= 3 && allTasksEnded());
    }));
    EXPECT_EQ (dialogs, 0);
    const auto& tasks = stack.manager().getTasks();
    for (const auto& task : tasks)
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();
    EXPECT_EQ (stack.sim.slot ("/projects/1")->content, payload) << "the project takes the first empty slot";
    // The device keeps samples under their names without the computer's extension.
    const auto stored = stack.sim.sampleFile (deviceFolder + "/kick");
    ASSERT_TRUE (stored.has_value()) << "the WAV is copied into the page's device folder";
    EXPECT_FALSE (stored->empty());
    EXPECT_TRUE (pumpUntil ([] { return ferrin::testing::importDialogWindowCount() == 0; }));
}

TEST_F (DropPageRestore, TwoBackupsDroppedTogetherWithApplyToAllShowOneDialogAndBothSendTheirMissingSamples)
{
    const std::vector<DeviceSample> beatSamples { { "/samples/drums/kick", deviceSampleBytes (4800, false, 1, 100, 4000, 1) },
                                                  { "/samples/drums/snare", deviceSampleBytes (3000, false, 0, 0, 0, 2) } };
    const std::vector<DeviceSample> songSamples { { "/samples/keys/pad", deviceSampleBytes (9600, true, 2, 0, 9599, 3) } };
    const auto beatPayload = payloadOf (20000, 3), songPayload = payloadOf (15000, 4);
    putSamples (stack.sim, beatSamples);
    putSamples (stack.sim, songSamples);
    // Slots 3 and 4 are in use and 1 and 2 are empty, so the restores can be told apart from the
    // originals.
    stack.sim.setSlot ("/projects", 3, SimulatedSlot { "Beat", beatPayload, readWrite, true, metadataNaming (beatSamples) });
    stack.sim.setSlot ("/projects", 4, SimulatedSlot { "Song", songPayload, readWrite, true, metadataNaming (songSamples) });
    const int device = makePageAndConnect();
    ASSERT_NE (device, 0);
    ASSERT_TRUE (backUp (device, { "/projects/3", "/projects/4" }));
    const auto beat = scratch.folder.getChildFile ("Beat.oyprj"), song = scratch.folder.getChildFile ("Song.oyprj");
    ASSERT_TRUE (beat.existsAsFile());
    ASSERT_TRUE (song.existsAsFile());

    // Every sample leaves the device. The restore job makes no folder and the simulator writes no
    // file into a folder it does not have.
    for (const auto* folder : { "/projects", "/projects/Beat", "/projects/Song" })
        stack.sim.addSampleFolder (folder);
    auto link = stack.registry.getDevice (device).lock();
    for (const auto& sample : beatSamples)
        ASSERT_TRUE (link->fsDeleteFile (sample.path).ok);
    for (const auto& sample : songSamples)
        ASSERT_TRUE (link->fsDeleteFile (sample.path).ok);
    // Gives up the strong reference to the device, so the test does not keep it alive during the
    // restores.
    link.reset();

    ASSERT_TRUE (pumpUntil ([&] { return stack.cache.hasListing (2, "/projects"); }));
    const juce::StringArray paths { beat.getFullPathName(), song.getFullPathName() };
    page->fileDragEnter (paths, 5, 5);
    page->filesDropped (paths, 5, 5);
    // Two backups and two restores.
    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().size() == 4; }));

    auto* dialog = ferrin::testing::waitForImportDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_FALSE (dialog->applyToAllButton.isVisible()) << "a control of the list page";
    dialog->nextButton.triggerClick();
    // The click on Next is handled by the message loop, so the second page is there only after
    // pumping.
    ASSERT_TRUE (pumpUntil ([&] { return dialog->getPage() == 1; }));
    EXPECT_TRUE (dialog->applyToAllButton.isVisible()) << "two files were dropped";
    // Both clicks are posted and handled in this order, so the tick is set by the time OK closes
    // the dialog.
    dialog->applyToAllButton.triggerClick();
    dialog->okButton.triggerClick();

    // No second dialog may come: watch for one while both restores run.
    int laterDialogs = 0;
    ASSERT_TRUE (pumpUntil ([&] {
        // The first dialog can still be found until its window is gone, so it is excluded by its
        // address; the old pointer is compared but not used.
        if (auto* shown = ferrin::testing::findImportDialog(); shown != nullptr && shown != dialog)
            ++laterDialogs;
        return (stack.manager().getTasks().size() >= 4 && allTasksEnded());
    }));
    EXPECT_EQ (laterDialogs, 0);
    for (const auto& task : stack.manager().getTasks())
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::done) << task->getMessage();

    // The projects take the empty slots in the order of the drop, and the second must not be sent
    // to slot 1 again.
    EXPECT_EQ (stack.sim.slot ("/projects/1")->content, beatPayload);
    EXPECT_EQ (stack.sim.slot ("/projects/2")->content, songPayload);
    for (const auto& [folder, samples] : { std::pair { std::string ("/projects/Beat/"), beatSamples }, std::pair { std::string ("/projects/Song/"), songSamples } })
        for (const auto& sample : samples)
        {
            // Keeps what follows the last slash: "/samples/drums/kick" gives "kick", looked up as
            // "/projects/Beat/kick". Here the kick was deleted too, so it has to be sent as well.
            const auto name = sample.path.substr (sample.path.find_last_of ('/') + 1);
            const auto stored = stack.sim.sampleFile (folder + name);
            ASSERT_TRUE (stored.has_value()) << folder + name;
            EXPECT_TRUE (*stored == sample.bytes) << folder + name;
        }
    EXPECT_TRUE (pumpUntil ([] { return ferrin::testing::importDialogWindowCount() == 0; }));
}
