// The queue view and its header bar on a shown window, with the real facade and job queue over the
// device simulator, driven by mouse clicks and keys.
#include <gtest/gtest.h>

#include "explorers/ferrin_queue_list_box.h"
#include "explorers/label_separator_bar.h"
#include "jobs/job_factory.h"
#include "state/identifiers.h"
#include "testing/audio_fixtures.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/modal_answers.h"
#include "tests/jobs/scratch_folder.h"

namespace
{
using ferrin::testing::pumpUntil;

// A job that runs, reporting progress, until it is cancelled or released: the row a user cancels.
class HeldJob : public FerrinJob
{
public:
    // The flag is held by reference, so its owner has to outlive the job.
    HeldJob (std::shared_ptr<FerrinTask> t, std::atomic<bool>& releaseFlag) : FerrinJob (std::move (t)), release (releaseFlag) {}

protected:
    bool prepare() override { return true; }
    bool doWork() override
    {
        setStatus (FerrinTaskStatus::inProgress, {});
        for (int step = 0; ! release.load(); ++step)
        {
            // Looked at on each pass, about every 5 ms, so a cancel takes effect promptly. The
            // loop condition tests the release flag first, so a job that is both released and
            // cancelled by then ends as done.
            if (shouldStop())
            {
                // A cancelled job ends with the failed status; the "Cancelled" text is what sets
                // it apart from a real failure.
                setStatus (FerrinTaskStatus::failed, "Cancelled");
                return false;
            }
            // Progress climbs from 0 to 0.99 and wraps, so step 137 reports 0.37. It never
            // settles, which lets a test wait for any change from a value it has read.
            setTaskProgress (static_cast<float> (step % 100) / 100.0f);
            juce::Thread::sleep (5);
        }
        setStatus (FerrinTaskStatus::done, {});
        return true;
    }

private:
    std::atomic<bool>& release;
};

// Joins a simulated device, the job stack and a queue view. Tests queue copies through the stack's
// api, then pump the message loop until the view's rows and cells show the expected state, since
// jobs progress apart from the test's own calls.
class QueueOnScreen : public ferrin::testing::LookAndFeelTest
{
protected:
    QueueOnScreen()
    {
        stack.sim.addSampleFolder ("/samples");
        device = stack.connectSimulator();
        keepInView.setProperty (IDs::value, true, nullptr);
        view.setSize (900, 300);
    }

    // This body runs before any member is destroyed, so a job still held can leave its loop by the
    // time the stack goes down, even when a test stopped early on a failed assertion.
    ~QueueOnScreen() override { release = true; }

    juce::File wav (const juce::String& name)
    {
        const auto file = scratch / name;
        ferrin::testing::writeWavFile (file, ferrin::testing::makeAudio (1, 4000, [] (int, int i) { return 0.1f * std::sin (0.02f * static_cast<float> (i)); }), 48000.0, 16);
        return file;
    }

    // A copy of a computer file to the device; "hold..." names run until cancelled or released.
    void queueUpload (const juce::File& file) { stack.api->copy (Locurl::fromFile (file), { device, "/samples", "" }); }

    // Compares the whole list, so order, duplicates and extra rows all count. It reads again on
    // each pump and returns false if the names never match.
    bool rowsAre (const juce::StringArray& expected)
    {
        return pumpUntil ([&] {
            juce::StringArray names;
            for (int row = 0; row < view.getNumRows(); ++row)
                names.add (view.getTask (row)->getName());
            return names == expected;
        });
    }

    bool statusIs (int row, const juce::String& text)
    {
        return pumpUntil ([&] { return view.getCellText (row, FerrinQueueListBox::statusColumn) == text; });
    }

    // Statuses ordered before done count as unfinished unless the task was told to stop. The job
    // count must also reach zero, because a task can carry its stop flag or final status while its
    // job is still with the manager.
    bool allEnded()
    {
        return pumpUntil ([&] {
            for (const auto& task : stack.manager().getTasks())
                if (task->status.load() < FerrinTaskStatus::done && ! task->stop.load())
                    return false;
            return stack.manager().getJobCount() == 0;
        });
    }

    // The middle of a row's "Status" cell, in the view's coordinates.
    juce::Point<int> rowPoint (int row)
    {
        // Brings the row layout up to date before a point is worked out from it. The column is
        // given by its place among the visible columns, not by its id, so hiding or moving one
        // ahead of "Status" changes what 4 means. Row 2 lies two row heights plus 9 pixels below
        // the header; no scroll offset is taken into account.
        view.updateContent();
        return { view.getHeader().getColumnPosition (4).getCentreX(), view.getHeaderHeight() + row * FerrinQueueListBox::rowHeight + 9 };
    }

    ScratchFolder scratch;
    // Declared before the stack so that it is destroyed after it: held jobs keep a reference to
    // this flag. The view comes after the stack for the same reason, as it uses the stack's api.
    std::atomic<bool> release { false };
    ferrin::testing::JobStack stack { {}, [this] (int kind, std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry) -> std::unique_ptr<FerrinJob> {
                                         if (task->source.name.startsWith ("hold"))
                                             return std::make_unique<HeldJob> (task, release);
                                         return createJob (kind, task, registry);
                                     } };
    // Tests assert that this is not 0 before anything else, because a fatal assertion cannot be
    // used in the constructor that connects the device.
    int device = 0;
    juce::ValueTree keepInView { IDs::KEEPINVIEW };
    FerrinQueueListBox view { *stack.api, keepInView };
    ferrin::testing::ModalAnswers prompts;
};

TEST_F (QueueOnScreen, QueuedJobsAppearInOrderWithLiveProgressAndARightClickCancels)
{
    ASSERT_NE (device, 0);
    ferrin::testing::DesktopMouse mouse (view);
    queueUpload (wav ("hold.wav"));
    queueUpload (wav ("a.wav"));
    queueUpload (wav ("b.wav"));
    ASSERT_TRUE (rowsAre ({ "hold.wav", "a.wav", "b.wav" }));

    ASSERT_TRUE (statusIs (0, "In Progress"));
    const auto seen = view.getTask (0)->progress.load();
    ASSERT_TRUE (pumpUntil ([&] { return view.getTask (0)->progress.load() != seen; }));
    // The held job keeps the queue busy, so the next row cannot have started yet.
    EXPECT_EQ (view.getCellText (1, FerrinQueueListBox::statusColumn), "Waiting");

    // The answer has to be queued before the click, as the menu is opened and answered within it.
    // The same item that removes a finished row reads "Cancel" on a running one.
    prompts.queueMenu (FerrinQueueListBox::removeItem);
    mouse.click (rowPoint (0), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (prompts.menus.size(), 1u);
    EXPECT_EQ (prompts.menus[0][0], "Cancel");
    ASSERT_TRUE (statusIs (0, "Cancelled"));

    // The jobs behind it run to the end and the cancelled row stays until removed.
    ASSERT_TRUE (statusIs (1, "Done"));
    ASSERT_TRUE (statusIs (2, "Done"));
    // The device stores the sample without its extension: "a.wav" becomes "/samples/a".
    EXPECT_TRUE (stack.sim.sampleFile ("/samples/a").has_value());
    EXPECT_EQ (view.getCellText (0, FerrinQueueListBox::statusColumn), "Cancelled");
}

TEST_F (QueueOnScreen, RetryRunsAFailedRowAgain)
{
    ASSERT_NE (device, 0);
    ferrin::testing::DesktopMouse mouse (view);
    const auto file = wav ("late.wav");
    const auto moved = scratch / "elsewhere.wav";
    // With the file moved away, the copy's source path leads nowhere and the job fails. Moving it
    // back later lets the same row succeed on retry.
    ASSERT_TRUE (file.moveFileTo (moved));
    stack.api->copy (Locurl (LocurlLocation::computer, scratch.folder.getFullPathName(), "late.wav", false, 0), { device, "/samples", "" });
    ASSERT_TRUE (rowsAre ({ "late.wav" }));
    ASSERT_TRUE (statusIs (0, "Failed"));
    EXPECT_NE (view.getCellText (0, FerrinQueueListBox::infoColumn), "");

    ASSERT_TRUE (moved.moveFileTo (file));
    prompts.queueMenu (FerrinQueueListBox::retryItem);
    mouse.click (rowPoint (0), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (prompts.menus.size(), 1u);
    EXPECT_EQ (prompts.menus[0][0], "Retry");
    ASSERT_TRUE (statusIs (0, "Done"));
    EXPECT_TRUE (stack.sim.sampleFile ("/samples/late").has_value());
}

TEST_F (QueueOnScreen, DeleteRemovesTheThreeSelectedRowsAndTheBarClears)
{
    ASSERT_NE (device, 0);
    ferrin::testing::DesktopMouse mouse (view);
    for (const auto* name : { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav" })
        queueUpload (wav (name));
    ASSERT_TRUE (rowsAre ({ "a.wav", "b.wav", "c.wav", "d.wav", "e.wav" }));
    // Delete on a running job would cancel it and leave its row, so every job has to end before
    // rows are removed.
    ASSERT_TRUE (allEnded());

    // The plain click selects row 0 alone; the two clicks with the command modifier add rows 2 and
    // 3. That picks a, c and d, leaving b and e.
    mouse.click (rowPoint (0));
    // Mouse events take the keyboard's modifiers from the framework's record of the keys held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    mouse.waitOutDoubleClickTime();
    mouse.click (rowPoint (2));
    mouse.waitOutDoubleClickTime();
    mouse.click (rowPoint (3));
    // The modifiers are global to the framework, so left set they would colour later clicks and
    // other tests.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    ASSERT_EQ (view.getNumSelectedRows(), 3);
    ASSERT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_TRUE (rowsAre ({ "b.wav", "e.wav" }));

    // "Clear finished" leaves what has not finished; "Clear all" takes the rest.
    LabelSeparatorBar bar (nullptr, 1, false, *stack.api, keepInView);
    bar.setSize (600, 28);
    queueUpload (wav ("hold.wav"));
    ASSERT_TRUE (rowsAre ({ "b.wav", "e.wav", "hold.wav" }));
    ASSERT_TRUE (statusIs (2, "In Progress"));
    // triggerClick only posts the click, so its effect shows once the wait below pumps messages.
    bar.getClearFinishedButton().triggerClick();
    ASSERT_TRUE (rowsAre ({ "hold.wav" }));
    // The first "Clear all" only cancels the running job, whose row stays; the second one removes
    // that row.
    bar.getClearAllButton().triggerClick();
    ASSERT_TRUE (statusIs (0, "Cancelled"));
    bar.getClearAllButton().triggerClick();
    ASSERT_TRUE (rowsAre ({}));
}

TEST_F (QueueOnScreen, AutoClearDuringARenameDialogKeepsTheDialogOnTheChosenTasks)
{
    ASSERT_NE (device, 0);
    const auto source = wav ("kick.wav");
    queueUpload (source);
    ASSERT_TRUE (rowsAre ({ "kick.wav" }));
    ASSERT_TRUE (statusIs (0, "Done"));

    // Copying the device's file back over the existing computer file fails; so does a second one.
    const auto out = scratch / "out";
    out.createDirectory();
    source.copyFileTo (out.getChildFile ("kick.wav"));
    source.copyFileTo (out.getChildFile ("again.wav"));
    stack.api->copyFromMachine (Locurl (device, "/samples", "kick", false, 0), Locurl::fromFile (out.getChildFile ("kick.wav")));
    stack.api->copyFromMachine (Locurl (device, "/samples", "kick", false, 0), Locurl::fromFile (out.getChildFile ("again.wav")));
    queueUpload (wav ("hold.wav"));
    ASSERT_TRUE (rowsAre ({ "kick.wav", "kick", "kick", "hold.wav" }));
    ASSERT_TRUE (statusIs (1, "Failed"));
    ASSERT_TRUE (statusIs (2, "Failed"));
    ASSERT_TRUE (view.getCellText (1, FerrinQueueListBox::infoColumn).startsWith ("File already exists"));
    ASSERT_TRUE (statusIs (3, "In Progress"));

    // Switched on only after the first upload was done, and run with row -1, as it concerns no
    // particular row.
    prompts.queueMenu (FerrinQueueListBox::autoClearItem);
    view.runQueueMenu (-1);

    // The held job finishes while the first name dialog is open: its row goes, the rows move.
    struct Answers : ferrin::testing::ModalAnswers
    {
        std::optional<juce::String> name (const ModalPrompts::NameRequest& request) override
        {
            // std::exchange yields true on the first call only, so the held job is released once.
            // Pumping here, inside the open prompt, lets the list shrink from 4 rows to 3 before
            // the name is returned.
            if (std::exchange (first, false))
            {
                *release = true;
                pumpUntil ([&] { return view->getNumRows() == 3; });
            }
            return ModalAnswers::name (request);
        }
        bool first = true;
        std::atomic<bool>* release = nullptr;
        FerrinQueueListBox* view = nullptr;
    } renaming;
    // A local struct cannot reach the fixture's members by itself, so it is handed pointers to
    // them.
    renaming.release = &release;
    renaming.view = &view;
    renaming.queueMenu (FerrinQueueListBox::retryWithNewNameItem);
    renaming.queueName (juce::String ("kick2"));
    renaming.queueName (juce::String ("again2"));
    view.updateContent();
    view.selectRow (1);
    // The last argument keeps the earlier selection, so rows 1 and 2 are both chosen and the menu
    // item asks for a name for each, taking the queued names in order.
    view.selectRow (2, false, false);
    view.runQueueMenu (1);

    ASSERT_EQ (renaming.nameRequests.size(), 2u);
    EXPECT_EQ (renaming.nameRequests[0].initialText, "kick");
    // The first upload was done before auto clear was on and stays; the two failed rows went, and
    // so did the two renamed copies once they were done.
    ASSERT_TRUE (allEnded());
    ASSERT_TRUE (rowsAre ({ "kick.wav" }));
    // Accepts the new file with or without ".wav", as the test is about which tasks were renamed
    // and not about the extension.
    const auto copied = [&] (const juce::String& name) { return out.getChildFile (name + ".wav").existsAsFile() || out.getChildFile (name).existsAsFile(); };
    EXPECT_TRUE (copied ("kick2"));
    EXPECT_TRUE (copied ("again2"));
}
} // namespace
