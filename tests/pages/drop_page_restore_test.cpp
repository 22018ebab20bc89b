// Dropping computer files on the drop page of a simulated device, end to end in process: the drop
// handlers are called with the paths an operating-system drop brings, the jobs run on the
// simulator, and a backup's restore asks through the import dialog.
#include <gtest/gtest.h>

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
struct DropPageRestore : ::testing::Test
{
    DropPageRestore()
    {
        importApplyToAll = false;
        importToSamplePaths = false;
        importOnlyMissingSamples = true;
    }
    ~DropPageRestore() override { importApplyToAll = false; }

    std::shared_ptr<FerrinTask> lastTaskWhenEnded (size_t count)
    {
        pumpUntil ([&] {
            const auto& tasks = stack.manager().getTasks();
            if (tasks.size() < count)
                return false;
            const auto status = tasks.back()->status.load();
            return status == FerrinTaskStatus::done || status == FerrinTaskStatus::failed;
        });
        return stack.manager().getTasks().back();
    }

    ScratchFolder scratch;
    ferrin::testing::JobStack stack;
    juce::ValueTree legacy { IDs::LEGACYSYX }, mainView { IDs::MAINVIEW };
};
} // namespace

TEST_F (DropPageRestore, ABackupDroppedOnThePageAsksForItsMissingSamplesAndSendsThem)
{
    const std::vector<DeviceSample> samples { { "/samples/drums/kick", deviceSampleBytes (4800, false, 1, 100, 4000, 1) },
                                              { "/samples/drums/snare", deviceSampleBytes (3000, false, 0, 0, 0, 2) } };
    const auto payload = payloadOf (20000, 3);
    putSamples (stack.sim, samples);
    stack.sim.setSlot ("/projects", 3, SimulatedSlot { "Beat", payload, readWrite, true, metadataNaming (samples) });
    // Made before the device comes, as the page viewer makes it at start-up.
    DropPage page (stack.devices, legacy, *stack.api, mainView, stack.cache);
    page.setSize (800, 500);
    const int device = stack.connectSimulator();
    ASSERT_NE (device, 0);

    stack.api->upload (device, "/projects/3", scratch.folder.getFullPathName().toStdString(), false);
    const auto backup = lastTaskWhenEnded (1);
    ASSERT_EQ (backup->status.load(), FerrinTaskStatus::done) << backup->getMessage();
    const auto archive = scratch.folder.getChildFile ("Beat.oyprj");
    ASSERT_TRUE (archive.existsAsFile());

    // The snare leaves the device; the kick stays. The simulator writes no file into a folder it
    // does not have, and the restore job makes none.
    stack.sim.addSampleFolder ("/projects");
    stack.sim.addSampleFolder ("/projects/Beat");
    ASSERT_TRUE (stack.registry.getDevice (device).lock()->fsDeleteFile ("/samples/drums/snare").ok);

    ASSERT_TRUE (pumpUntil ([&] { return stack.cache.hasListing (2, "/projects"); }));
    page.fileDragEnter ({ archive.getFullPathName() }, 5, 5);
    page.filesDropped ({ archive.getFullPathName() }, 5, 5);
    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().size() == 2; }));

    auto* dialog = ferrin::testing::waitForImportDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (ferrin::testing::findImportDialogWindow()->getName(), "Import Project");
    EXPECT_EQ (dialog->missingLabel.getText(), "1 of them are missing on your device.");
    EXPECT_FALSE (dialog->applyToAllButton.isVisible());
    dialog->okButton.triggerClick();

    const auto restore = lastTaskWhenEnded (2);
    ASSERT_EQ (restore->status.load(), FerrinTaskStatus::done) << restore->getMessage();
    EXPECT_EQ (restore->destination.path, "/projects/1") << "the first empty slot";
    EXPECT_EQ (stack.sim.slot ("/projects/1")->content, payload);
    const auto stored = stack.sim.sampleFile ("/projects/Beat/snare");
    ASSERT_TRUE (stored.has_value());
    EXPECT_TRUE (*stored == samples[1].bytes);
    EXPECT_FALSE (stack.sim.sampleFile ("/projects/Beat/kick").has_value()) << "present samples stay where they are";
    EXPECT_TRUE (pumpUntil ([] { return ferrin::testing::importDialogWindowCount() == 0; }));
}
