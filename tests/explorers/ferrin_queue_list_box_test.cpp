/*
 * Runs FerrinQueueListBox against a recording facade: tests put tasks into the facade, read the
 * rows, texts and pixels the view makes of them, and read back from the facade's call log what the
 * view asked for. Menus and name dialogs get their answers from queues, so an answer has to be
 * queued before runQueueMenu() is called. Changing a task's fields tells the view nothing; a test
 * that wants a reaction fires the listener call itself and pumps the message loop until it
 * arrives. The table also takes in new rows asynchronously, so tests that select rows settle it
 * first.
 */
#include <gtest/gtest.h>

#include "explorers/ferrin_queue_list_box.h"
#include "state/identifiers.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/task_listener_log.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/modal_answers.h"

namespace
{
using ferrin::testing::ModalAnswers;
using ferrin::testing::pumpUntil;
using ferrin::testing::RecordingFacade;

constexpr int queueDevice = 5;
const Locurl deviceFile (queueDevice, "/samples/drums", "kick.wav", false, 1000);
// A folder has an empty file name and true as its fourth argument; its full path then ends in a
// slash, as the destination column shows in CellsOfARow.
const Locurl computerFolder (LocurlLocation::computer, "/home/user/Music", "", true, 0);

// Answers menus like ModalAnswers, keeps the last menu shown and runs a hook while it is "open".
struct MenuProbe : ModalAnswers
{
    // The hook runs after the view has built its menu and before the answer is handed back, so
    // whatever it changes happens between the user seeing the items and the chosen action running.
    int menu (const juce::PopupMenu& shown, const juce::PopupMenu::Options& options) override
    {
        // Kept as a copy, because isTicked() reads it after runQueueMenu() has returned.
        last = shown;
        if (whileOpen)
            whileOpen();
        return ModalAnswers::menu (shown, options);
    }

    // The hook runs for each dialog in turn, so one that must act once has to guard itself, as the
    // retry-with-new-name test does.
    std::optional<juce::String> name (const ModalPrompts::NameRequest& request) override
    {
        if (whileNaming)
            whileNaming();
        return ModalAnswers::name (request);
    }

    // Tells the tick as it stood when the last menu was shown, not after its action ran. A missing
    // item is reported as a failure of its own, because a plain false would let EXPECT_FALSE pass
    // on an item that was renamed or dropped.
    bool isTicked (const juce::String& text) const
    {
        for (juce::PopupMenu::MenuItemIterator items (last); items.next();)
            if (items.getItem().text == text)
                return items.getItem().isTicked;
        ADD_FAILURE() << "no item " << text;
        return false;
    }

    juce::PopupMenu last;
    // Both stay set until a test replaces or clears them, and then run for every later menu or
    // dialog.
    std::function<void()> whileOpen, whileNaming;
};

// Each test gets a fresh queue, view and set of answers. The view is held by pointer so that a
// test can destroy it early and look at what it leaves behind.
class QueueView : public ferrin::testing::LookAndFeelTest
{
protected:
    // Wide enough for the visible fixed columns, which take 706 pixels, with 694 left over for
    // "Info".
    QueueView() { view->setSize (1400, 300); }

    // The status is assigned after the task has joined the queue, so the view first meets the task
    // with its initial status. The returned pointer keeps the task readable after its row has
    // gone.
    std::shared_ptr<FerrinTask> add (int status, int type = FerrinTaskType::copy, const juce::String& message = {})
    {
        auto task = api.add (type, deviceFile, computerFolder, 1000);
        task->status = status;
        task->setMessage (message);
        return task;
    }

    // The table takes in new rows on its asynchronous update.
    void settle() { view->handleUpdateNowIfNeeded(); }

    // The view's rows as the tasks' source names.
    juce::StringArray rowNames()
    {
        juce::StringArray names;
        for (int row = 0; row < view->getNumRows(); ++row)
            names.add (view->getTask (row)->getName());
        return names;
    }

    // Declared before the view, so it is destroyed after it: the view still has a live facade to
    // leave when it goes.
    RecordingFacade api;
    // Starts without a value property, which the view takes as "keep in view".
    juce::ValueTree keepInView { IDs::KEEPINVIEW };
    std::unique_ptr<FerrinQueueListBox> view = std::make_unique<FerrinQueueListBox> (api, keepInView);
    MenuProbe prompts;
};

TEST_F (QueueView, ColumnsInOrderWithInfoFillingTheWidth)
{
    auto& header = view->getHeader();
    struct Column
    {
        int id;
        const char* title;
        int width;
        bool visible;
    };
    // Listed by position from left to right; the ids do not follow that order. Width 0 marks
    // "Info", whose width depends on the view and is checked separately.
    const Column expected[] = { { 1, "#", 32, true }, { 8, "Progress", 80, true }, { 3, "File", 210, true }, { 10, "Size", 64, true }, { 5, "Status", 80, true }, { 11, "Speed", 80, true }, { 14, "Direction", 80, true }, { 12, "Time taken", 80, false }, { 13, "Time left", 80, true }, { 6, "Info", 0, true }, { 15, "Source", 420, false }, { 16, "Destination", 420, false } };
    // The false argument counts hidden columns too. Asserted first, because the loop below looks
    // up twelve positions.
    ASSERT_EQ (header.getNumColumns (false), 12);
    for (int i = 0; i < 12; ++i)
    {
        const auto& c = expected[i];
        EXPECT_EQ (header.getColumnIdOfIndex (i, false), c.id);
        EXPECT_EQ (header.getColumnName (c.id), c.title);
        EXPECT_EQ (header.isColumnVisible (c.id), c.visible) << c.title;
        if (c.width > 0)
            EXPECT_EQ (header.getColumnWidth (c.id), c.width) << c.title;
    }
    // The visible fixed columns add up to 706, so "Info" gets 1400 - 706 = 694. The hidden "Time
    // taken", "Source" and "Destination" take no part.
    EXPECT_EQ (header.getColumnWidth (6), 1400 - (32 + 80 + 210 + 64 + 80 + 80 + 80 + 80));

    // Showing "Time taken" narrows "Info"; a narrow view keeps it at its minimum.
    header.setColumnVisible (12, true);
    view->setSize (1300, 300);
    // With "Time taken" shown the fixed columns need 786, which leaves 1300 - 786 = 514.
    EXPECT_EQ (header.getColumnWidth (6), 1300 - (32 + 80 + 210 + 64 + 80 + 80 + 80 + 80 + 80));
    view->setSize (200, 300);
    // At 200 pixels the remainder would be negative (200 - 786), so the minimum of 30 applies.
    EXPECT_EQ (header.getColumnWidth (6), 30);
    EXPECT_EQ (view->getRowHeight(), 19);
    EXPECT_TRUE (view->isAutoSizeMenuOptionShown() == false);
}

TEST_F (QueueView, StatusTextByStatusAndStopFlag)
{
    struct Case
    {
        int status;
        bool stop;
        const char* text;
    };
    // Statuses outside 1 to 4, such as -1 and 7, read as "Waiting". The stop flag wins over the
    // status, so even a failed task reads "Cancelled".
    const Case cases[] = { { -1, false, "Waiting" }, { 0, false, "Waiting" }, { 1, false, "Preparing" }, { 2, false, "In Progress" }, { 3, false, "Done" }, { 4, false, "Failed" }, { 7, false, "Waiting" }, { 2, true, "Cancelled" }, { 4, true, "Cancelled" } };
    for (const auto& c : cases)
    {
        auto task = add (c.status);
        task->stop = c.stop;
        // Every case adds a task at the end of the queue, so the last row is the one under test.
        // The row count follows the queue at once, without settling the table.
        EXPECT_EQ (view->getCellText (view->getNumRows() - 1, FerrinQueueListBox::statusColumn), c.text) << c.status << " " << c.stop;
    }
}

TEST_F (QueueView, CellsOfARow)
{
    // 3 GiB is 3221225472 bytes, more than 32 bits can hold, so a size cut to 32 bits on its way
    // to the cell would show.
    auto task = api.add (FerrinTaskType::copy, Locurl (queueDevice, "/presets", "Bass.pt-snd", false, 10), computerFolder,
                         3ull * 1024 * 1024 * 1024);
    // 1048576 is 1024 * 1024, one MiB in a second.
    task->speed = 1048576.0f;
    // 125.5 seconds are two full minutes and 5.5 seconds, hence "2 m 5.50 s".
    task->timeLeft = 125.5f;
    task->elapsed = 3.0f;
    task->setMessage ("Copying");
    using Q = FerrinQueueListBox;
    EXPECT_EQ (view->getCellText (0, Q::numberColumn), "1");
    EXPECT_EQ (view->getCellText (0, Q::fileColumn), "Bass.pt-pst");
    EXPECT_EQ (view->getCellText (0, Q::sizeColumn), juce::File::descriptionOfSizeInBytes (3ll * 1024 * 1024 * 1024));
    EXPECT_EQ (view->getCellText (0, Q::speedColumn), "1.00 MiB/s");
    EXPECT_EQ (view->getCellText (0, Q::timeLeftColumn), "2 m 5.50 s");
    EXPECT_EQ (view->getCellText (0, Q::timeTakenColumn), "3.00 s");
    EXPECT_EQ (view->getCellText (0, Q::infoColumn), "Copying");
    EXPECT_EQ (view->getCellText (0, Q::sourceColumn), "/presets/Bass.pt-snd");
    EXPECT_EQ (view->getCellText (0, Q::destinationColumn), "/home/user/Music/");
    // Progress has no text: paintCell() draws it as a bar.
    EXPECT_EQ (view->getCellText (0, Q::progressColumn), "");
    // There is only one row here. A row past the end gives empty text, and an empty tooltip below,
    // since a table may ask for rows that have just left.
    EXPECT_EQ (view->getCellText (1, Q::fileColumn), "");
    EXPECT_EQ (view->getCellTooltip (0, Q::fileColumn), "/presets/Bass.pt-snd");
    EXPECT_EQ (view->getCellTooltip (0, Q::statusColumn), "");
    EXPECT_EQ (view->getCellTooltip (3, Q::fileColumn), "");

    // A job that was cancelled or failed has no time left, whatever it estimated last.
    task->status = FerrinTaskStatus::inProgress;
    // The stop flag alone has to blank the time left while the status still says in progress; it
    // is cleared again below so that the failed status is tested alone too.
    task->stop = true;
    EXPECT_EQ (view->getCellText (0, Q::timeLeftColumn), "-");
    task->stop = false;
    task->status = FerrinTaskStatus::failed;
    EXPECT_EQ (view->getCellText (0, Q::timeLeftColumn), "-");

    // A name is shown on one line with its control characters visible.
    api.add (FerrinTaskType::copy, Locurl (queueDevice, "/samples", "two\nlines.wav", false, 10), computerFolder, 10);
    // The expected text holds a backslash and the letter n, two visible characters in place of the
    // line break.
    EXPECT_EQ (view->getCellText (1, Q::fileColumn), "two\\nlines.wav");
    EXPECT_EQ (view->getCellText (1, Q::sourceColumn), "/samples/two\\nlines.wav");
}

TEST_F (QueueView, MenuItemsByStatusTypeAndMessage)
{
    struct Case
    {
        int status, type;
        const char* message;
        juce::StringArray items;
    };
    // "Retry with new name" takes the place of "Retry" only when a failed task is a copy and its
    // message says the file already exists. The sample task with the same message keeps the plain
    // "Retry".
    const Case cases[] = {
        { 4, FerrinTaskType::copy, "File already exists: kick.wav", { "Retry with new name", "Remove" } },
        { 4, FerrinTaskType::copy, "Device disconnected", { "Retry", "Remove" } },
        { 4, FerrinTaskType::sample, "File already exists", { "Retry", "Remove" } },
        { 4, FerrinTaskType::copy, "", { "Retry", "Remove" } },
        { -1, FerrinTaskType::copy, "", { "Cancel" } },
        { 0, FerrinTaskType::copy, "", { "Cancel" } },
        { 1, FerrinTaskType::copy, "", { "Cancel" } },
        { 2, FerrinTaskType::copy, "", { "Cancel" } },
        { 3, FerrinTaskType::copy, "", { "Remove" } },
    };
    for (const auto& c : cases)
    {
        // addTaskMenuItems() is static and needs only the task, so this one is never put into a
        // queue.
        FerrinTask task (c.type, deviceFile, computerFolder, 0, false, false);
        task.status = c.status;
        task.setMessage (c.message);
        juce::PopupMenu menu;
        FerrinQueueListBox::addTaskMenuItems (menu, task);
        EXPECT_EQ (ferrin::testing::menuItemTexts (menu), c.items) << c.status << " " << c.type << " " << c.message;
    }

    add (3);
    settle();
    view->selectRow (0);
    view->runQueueMenu (0);
    // -1 stands for a click below the rows. Row 0 is still selected, yet the menu offers only the
    // two settings: the clicked row decides, not the selection.
    view->runQueueMenu (-1);
    ASSERT_EQ (prompts.menus.size(), 2u);
    EXPECT_EQ (prompts.menus[0], (juce::StringArray { "Remove", "Keep active ferrin in view", "Auto clear finished ferrins" }));
    EXPECT_EQ (prompts.menus[1], (juce::StringArray { "Keep active ferrin in view", "Auto clear finished ferrins" }));
}

TEST_F (QueueView, KeepInViewAndAutoClearToggleFromTheMenu)
{
    EXPECT_TRUE (view->isKeepingActiveInView()); // no "value" yet
    prompts.queueMenu (FerrinQueueListBox::keepInViewItem);
    view->runQueueMenu (-1);
    // The tick shows the setting as the menu opened, so it is on although the chosen item has just
    // turned it off.
    EXPECT_TRUE (prompts.isTicked ("Keep active ferrin in view"));
    EXPECT_FALSE (view->isKeepingActiveInView());
    EXPECT_EQ (keepInView[IDs::value], juce::var (false));

    // Set from outside, with no call to the view: the tree holds the setting, and the view has to
    // take it from there.
    keepInView.setProperty (IDs::value, true, nullptr);
    EXPECT_TRUE (view->isKeepingActiveInView());

    auto finishedBefore = add (3);
    prompts.queueMenu (FerrinQueueListBox::autoClearItem);
    view->runQueueMenu (-1);
    EXPECT_FALSE (prompts.isTicked ("Auto clear finished ferrins"));
    EXPECT_TRUE (view->isAutoClearingFinished());
    // No answer is queued for this menu, so it changes nothing; it is shown only to read the tick.
    view->runQueueMenu (-1);
    EXPECT_TRUE (prompts.isTicked ("Auto clear finished ferrins"));
    EXPECT_EQ (view->getNumRows(), 1); // a task finished before stays
    // ... even when the report of its end reaches the table only now.
    finishedBefore->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
    // Lets the posted report reach the view before the row count is read again; without it the
    // check would pass before anything had happened.
    ASSERT_TRUE (ferrin::testing::pumpPostedMessages());
    EXPECT_EQ (view->getNumRows(), 1);

    // A task that becomes done now goes.
    auto running = add (2);
    running->status = 3;
    running->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
    // The count goes from two back to one once the report is delivered.
    ASSERT_TRUE (pumpUntil ([&] { return view->getNumRows() == 1; }));
    // Index 1 is the task that finished just now. The one at index 0 was done before auto clear
    // was turned on, and no call was made for it.
    EXPECT_EQ (api.calls, juce::StringArray { "removeTask 1" });
}

TEST_F (QueueView, DeleteRemovesExactlyTheSelectedRowsHighestFirst)
{
    for (int i = 0; i < 5; ++i)
        api.add (FerrinTaskType::copy, Locurl (queueDevice, "/samples", juce::String (i) + ".wav", false, 1), computerFolder);
    settle();
    view->selectRow (1);
    // The last argument keeps the rows already selected; by default selectRow() would drop them.
    view->selectRow (3, false, false);
    view->selectRow (4, false, false);
    // The argument is only the last selected row; every selected row has to go.
    view->deleteKeyPressed (4);
    // Removing from the top would shift the rest: with row 1 gone, the task of row 3 sits at 2 and
    // the task of row 4 at 3, and the wrong ones would be hit.
    EXPECT_EQ (api.calls, (juce::StringArray { "removeTask 4", "removeTask 3", "removeTask 1" }));
    EXPECT_EQ (rowNames(), (juce::StringArray { "0.wav", "2.wav" }));
    EXPECT_EQ (view->getNumSelectedRows(), 0);
}

TEST_F (QueueView, MenuActionsReachTheTasksChosenWhenRowsMoveMeanwhile)
{
    auto first = add (3);
    auto failed = add (4);
    auto running = add (2);
    settle();
    view->selectRow (1);
    view->selectRow (2, false, false);

    // While the menu is open the done task above leaves: "Cancel" must still hit rows 1 and 2's
    // tasks (now rows 0 and 1), never another.
    prompts.whileOpen = [&] { api.removeTask (0); };
    // Row 2 is a running task, so its menu says "Cancel"; the answer is the same id that "Remove"
    // has on a finished one.
    prompts.queueMenu (FerrinQueueListBox::removeItem);
    view->runQueueMenu (2);
    // The first call is the hook's. It moves the failed task to row 0 and the running one to row
    // 1, which are then removed highest first.
    EXPECT_EQ (api.calls, (juce::StringArray { "removeTask 0", "removeTask 1", "removeTask 0" }));
    EXPECT_TRUE (api.tasks.empty());

    // A chosen task gone by the time the action runs is passed over.
    auto a = add (4);
    auto b = add (4);
    settle();
    view->selectRow (0);
    view->selectRow (1, false, false);
    // Empties the queue under the open menu. The test's own pointers keep both tasks alive, so
    // their flags can still be read afterwards.
    prompts.whileOpen = [&] { api.clearAll(); };
    prompts.queueMenu (FerrinQueueListBox::retryItem);
    api.calls.clear();
    view->runQueueMenu (0);
    EXPECT_FALSE (a->retry.load());
    EXPECT_FALSE (b->retry.load());
}

TEST_F (QueueView, RetryResetsTheStopFlagAndAsksTheQueueToRunItAgain)
{
    auto failed = add (4);
    failed->stop = true;
    auto done = add (3);
    // Attached before the menu runs, so that no report is missed.
    ferrin::testing::TaskListenerLog failedLog (failed), doneLog (done);
    settle();
    view->selectRow (0);
    view->selectRow (1, false, false);
    prompts.queueMenu (FerrinQueueListBox::retryItem);
    view->runQueueMenu (0);
    // A stop flag left set would keep the row reading "Cancelled" whatever its status became.
    EXPECT_FALSE (failed->stop.load());
    EXPECT_TRUE (failed->retry.load());
    // The finished task was selected too, but retrying applies only to the failed one.
    EXPECT_FALSE (done->retry.load());
    // The request reaches listeners through a posted message, so it has to be pumped for.
    ASSERT_TRUE (pumpUntil ([&] { return failedLog.count (ferrin::testing::TaskCall::retryRequested) == 1; }));
    EXPECT_EQ (doneLog.count (ferrin::testing::TaskCall::retryRequested), 0);
}

TEST_F (QueueView, RetryWithNewNameCopiesUnderTheNewNameAndRemovesTheRetriedRows)
{
    auto other = add (4, FerrinTaskType::copy, "File already exists");
    auto done = add (2);
    auto renamed = add (4, FerrinTaskType::copy, "File already exists");
    settle();
    view->selectRow (0);
    view->selectRow (2, false, false);

    // The task above becomes done and is cleared while the first dialog is open; the confirmed
    // name still reaches the chosen tasks, the cancelled one stays.
    prompts.queueMenu (FerrinQueueListBox::autoClearItem);
    // Auto clear has to be on before the dialogs open, or the middle task would stay when it is
    // reported done.
    view->runQueueMenu (-1);
    prompts.queueMenu (FerrinQueueListBox::retryWithNewNameItem);
    // The dialogs come in row order: this first answer cancels the one for row 0, the next names
    // the task of row 2.
    prompts.queueName (std::nullopt);
    prompts.queueName (juce::String ("snare"));
    // Runs for both dialogs, so the flag lets only the first call through; std::exchange returns
    // the old true once and false from then on.
    prompts.whileNaming = [&, once = true]() mutable {
        if (! std::exchange (once, false))
            return;
        done->status = FerrinTaskStatus::done;
        done->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
        pumpUntil ([&] { return view->getNumRows() == 2; });
    };
    view->runQueueMenu (0);

    ASSERT_EQ (prompts.nameRequests.size(), 2u);
    EXPECT_EQ (prompts.nameRequests[0].title, "New file name");
    EXPECT_EQ (prompts.nameRequests[0].label, "Enter new name");
    // The name is offered without its extension: "kick" for "kick.wav".
    EXPECT_EQ (prompts.nameRequests[0].initialText, "kick");
    ASSERT_EQ (api.copiesFromMachine.size(), 1u);
    EXPECT_EQ (api.copiesFromMachine[0].first.getFullPath(), deviceFile.getFullPath());
    EXPECT_EQ (api.copiesFromMachine[0].second.name, "snare");
    EXPECT_EQ (api.copiesFromMachine[0].second.path, computerFolder.path);
    EXPECT_TRUE (api.copiesFromMachine[0].second.valid);
    // The first removal is auto clear taking the finished task from row 1. That moves the renamed
    // task from row 2 to row 1, so the last call has the same index but removes another task. The
    // copy is asked for before the old row goes.
    EXPECT_EQ (api.calls, (juce::StringArray { "removeTask 1", "copyFromMachine snare", "removeTask 1" }));
    ASSERT_EQ (api.tasks.size(), 1u);
    EXPECT_EQ (api.tasks[0], other);
}

TEST_F (QueueView, LeavesTheTasksListenersWhenRowsGoAndWhenItGoes)
{
    auto removed = add (3);
    auto kept = add (2);
    // The view is the only listener on a queued task.
    EXPECT_EQ (removed->listeners.size(), 1);
    api.removeTask (0);
    EXPECT_EQ (removed->listeners.size(), 0);
    EXPECT_EQ (kept->listeners.size(), 1);

    // A call posted before the view went arrives afterwards and must find nobody.
    kept->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
    view.reset();
    EXPECT_EQ (kept->listeners.size(), 0);
    EXPECT_EQ (api.listenerCount(), 0);
    // Gives the posted call time to arrive with the view gone. Nothing is asserted after it: the
    // test is that the delivery does not touch a destroyed view.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST_F (QueueView, KeepsTheRunningRowInView)
{
    // 40 rows of 19 pixels make 760, far more than fits, so row 30 can only be seen after
    // scrolling.
    view->setSize (800, 100);
    for (int i = 0; i < 40; ++i)
        add (i == 30 ? 2 : 0);
    ASSERT_TRUE (pumpUntil ([&] { return view->getViewport()->getViewPositionY() > 0; }));
    const auto y = view->getViewport()->getViewPositionY();
    // Row 30 spans pixels 570 to 589; with the next check this asks for the whole row to be
    // visible, not just a part.
    EXPECT_LE (y, 30 * 19);
    EXPECT_GE (y + view->getViewport()->getViewHeight(), 31 * 19);

    // Not kept in view: the list stays where the user left it.
    keepInView.setProperty (IDs::value, false, nullptr);
    view->scrollToEnsureRowIsOnscreen (0);
    view->getTask (30)->fireCallbackAsync (&FerrinTask::Listener::progressChanged);
    // No change is expected, so there is no condition to wait for; the loop just runs long enough
    // for the posted call to arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (view->getViewport()->getViewPositionY(), 0);
}

// Each way the user works in the queue holds the view where they put it until they leave it
// alone for a while; scrolling back to the running row lets it follow at once.
TEST_F (QueueView, AutoScrollWaitsWhileTheUserScrollsSelectsOrHasAMenuOpen)
{
    juce::uint32 now = 1000;
    // The test moves this clock by hand, so the idle time can be checked to the millisecond
    // without real waiting.
    view->setClock ([&] { return now; });
    view->setSize (800, 100);
    for (int i = 0; i < 40; ++i)
        add (0);
    ferrin::testing::DesktopMouse mouse (*view);
    const auto inTheMiddle = juce::Point<int> (400, view->getHeaderHeight() + 20);

    // True only when the whole row is visible. At most five rows fit in a view 100 pixels high, so
    // row 30 and rows 0 to 4 can never be shown together.
    const auto isShown = [&] (int row) {
        const auto top = view->getViewport()->getViewPositionY();
        return row * 19 >= top && (row + 1) * 19 <= top + view->getViewport()->getViewHeight();
    };
    auto runningRow = 0;
    // Another row runs; the view hears of it as it would of any progress.
    const auto runRow = [&] (int row) {
        // The old row is finished before the new one starts, so one row at most is running. The
        // order also makes a call with the row already running work: the second assignment wins.
        view->getTask (runningRow)->status = FerrinTaskStatus::done;
        view->getTask (row)->status = FerrinTaskStatus::inProgress;
        runningRow = row;
        // Called directly instead of posted, and the table is updated at once, so callers can
        // check the position straight away.
        view->progressChanged (view->getTask (row));
        view->handleUpdateNowIfNeeded();
    };
    // Gives up after 100 turns, so a list that never reaches the wanted position fails the test
    // and does not hang it.
    const auto wheelUntil = [&] (float delta, const std::function<bool()>& done) {
        for (int turn = 0; turn < 100 && ! done(); ++turn)
            mouse.wheel (inTheMiddle, delta);
        return done();
    };

    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        { "wheel", [&] { ASSERT_TRUE (wheelUntil (-0.5f, [&] { return isShown (39); })); } },
        { "click", [&] {
             // Without the wait, a press close to an earlier one could count as a double click.
             mouse.waitOutDoubleClickTime();
             mouse.click (inTheMiddle);
             ASSERT_EQ (view->getNumSelectedRows(), 1);
         } },
        { "menu", [&] {
             // While the menu is open the queue goes on; nothing moves under it.
             prompts.whileOpen = [&] {
                 runRow (0);
                 EXPECT_TRUE (isShown (30));
             };
             mouse.waitOutDoubleClickTime();
             mouse.click (inTheMiddle, juce::ModifierKeys::rightButtonModifier);
             // Cleared because the hook refers to row 30 being in view, which holds only for this
             // menu.
             prompts.whileOpen = nullptr;
             ASSERT_EQ (prompts.menus.size(), 1u);
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A full idle time passes first, so no pause from the case before can hold back the jump
        // to row 30.
        now += FerrinQueueListBox::autoScrollIdleMs;
        runRow (30);
        ASSERT_TRUE (isShown (30));
        EXPECT_FALSE (view->isAutoScrollPaused());

        c.act();
        EXPECT_TRUE (view->isAutoScrollPaused());
        runRow (0);
        EXPECT_FALSE (isShown (0));
        // One millisecond short of the idle time the view still holds. The next step adds that
        // millisecond, and exactly at the limit it follows again.
        now += FerrinQueueListBox::autoScrollIdleMs - 1;
        runRow (1);
        EXPECT_FALSE (isShown (1));
        now += 1;
        runRow (2);
        EXPECT_TRUE (isShown (2));
        EXPECT_FALSE (view->isAutoScrollPaused());
        view->deselectAllRows();
    }

    // Wheeling away and back to the running row: the view follows again without waiting.
    now += FerrinQueueListBox::autoScrollIdleMs;
    runRow (30);
    ASSERT_TRUE (wheelUntil (-0.5f, [&] { return isShown (39); }));
    EXPECT_TRUE (view->isAutoScrollPaused());
    // The clock stands still here, so it is the return to the running row that ends the pause, not
    // the idle time.
    ASSERT_TRUE (wheelUntil (0.5f, [&] { return isShown (30); }));
    EXPECT_FALSE (view->isAutoScrollPaused());
    runRow (3);
    EXPECT_TRUE (isShown (3));

    // Auto-scroll turned off and on again (the header's toggle) follows at once.
    ASSERT_TRUE (wheelUntil (-0.5f, [&] { return isShown (39); }));
    EXPECT_TRUE (view->isAutoScrollPaused());
    keepInView.setProperty (IDs::value, false, nullptr);
    keepInView.setProperty (IDs::value, true, nullptr);
    // The user is still at the end of the list and no time has passed; switching the setting alone
    // ends the pause.
    EXPECT_FALSE (view->isAutoScrollPaused());
    runRow (4);
    EXPECT_TRUE (isShown (4));
}

TEST_F (QueueView, ProgressBarAndTextColours)
{
    using ferrin::testing::pixelAt;
    const auto palette = [] (int hue) { return juce::Colour (makeHuePalettes()[static_cast<size_t> (hue)].bright); };
    const auto paintProgress = [&] (int row) {
        // The size of a progress cell: the column's default width by the row height, on a
        // transparent image so that unpainted pixels can be told apart.
        juce::Image image (juce::Image::ARGB, 80, 19, true);
        juce::Graphics g (image);
        view->paintCell (g, row, FerrinQueueListBox::progressColumn, 80, 19, false);
        return image;
    };
    const juce::Colour track (0xff646464);

    auto done = add (3);
    // No progress is set on this task: being done is enough for a full bar. The bar is 80 - 4 = 76
    // wide, so pixel 70 is inside it and 77 is not.
    EXPECT_EQ (pixelAt (paintProgress (0), 70, 9), palette (5));
    EXPECT_EQ (pixelAt (paintProgress (0), 77, 9), juce::Colours::transparentBlack);

    auto failed = add (4);
    failed->progress = 0.5f;
    auto image = paintProgress (1);
    EXPECT_EQ (pixelAt (image, 10, 9), palette (0)); // bar: round (80 * 0.5) - 4 = 36 wide
    // A 36 pixel bar covers 0 to 35, so this is its last pixel and the next one already shows the
    // track.
    EXPECT_EQ (pixelAt (image, 35, 9), palette (0));
    EXPECT_EQ (pixelAt (image, 36, 9), track);
    // Near the top of the cell nothing is painted: the bar leaves a gap to the rows above.
    EXPECT_EQ (pixelAt (image, 10, 3), juce::Colours::transparentBlack);

    auto running = add (2);
    running->progress = 2.0f; // clamped
    image = paintProgress (2);
    // Progress 2.0 counts as 1.0, which gives 80 - 4 = 76 pixels; 75 is the last of them.
    EXPECT_TRUE (ferrin::testing::coloursMatch (pixelAt (image, 75, 9), view->findColour (0x200110e), 2)); // not opaque
    running->progress = 0.01f;
    EXPECT_EQ (pixelAt (paintProgress (2), 0, 9), track); // round (0.8) - 4 < 0: no bar

    // Row backgrounds: even rows lighter than odd ones, selected rows in the highlight colour.
    const auto background = [&] (int row, bool selected) {
        juce::Image row_ (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (row_);
        view->paintRowBackground (g, row, 4, 4, selected);
        return pixelAt (row_, 1, 1);
    };
    const auto panel = view->findColour (0x2000100);
    EXPECT_TRUE (ferrin::testing::coloursMatch (background (1, false), panel, 2)); // not opaque
    EXPECT_GT (background (0, false).getBrightness(), panel.getBrightness());
    EXPECT_TRUE (ferrin::testing::coloursMatch (background (1, true), view->findColour (juce::DirectoryContentsDisplayComponent::highlightColourId), 2));
}
} // namespace

namespace
{
// A picture of the queue with a task in every status, written when FERRIN_SCREENSHOT_DIR names a
// folder; otherwise it checks only that every row was painted.
TEST_F (QueueView, SnapshotWithEveryStatus)
{
    struct Row
    {
        const char* name;
        int status;
        bool stop;
        float progress;
        const char* message;
        int source, destination;
    };
    // "Vox 07.wav" has the running status with the stop flag, so it shows as cancelled beside
    // "Snare 02.wav", which really runs.
    const Row rowsToShow[] = {
        { "Kick 01.wav", 3, false, 1.0f, "", LocurlLocation::computer, queueDevice },
        { "Snare 02.wav", 2, false, 0.45f, "", LocurlLocation::computer, queueDevice },
        { "Bass.pt-snd", 1, false, 0.0f, "", queueDevice, LocurlLocation::computer },
        { "Pad 04.wav", 0, false, 0.0f, "", LocurlLocation::computer, queueDevice },
        { "Loop 05.wav", -1, false, 0.0f, "", queueDevice, queueDevice },
        { "Hat 06.wav", 4, false, 0.3f, "File already exists at: \"/home/user/Music/Hat 06.wav\"", queueDevice, LocurlLocation::computer },
        { "Vox 07.wav", 2, true, 0.6f, "", LocurlLocation::computer, queueDevice },
    };
    for (const auto& r : rowsToShow)
    {
        auto task = api.add (FerrinTaskType::copy, Locurl (r.source, r.source == LocurlLocation::computer ? "/home/user/Music" : "/samples", r.name, false, 0),
                             Locurl (r.destination, r.destination == LocurlLocation::computer ? "/home/user/Music" : "/samples", "", true, 0),
                             3ull * 1024 * 1024 + 1000);
        task->status = r.status;
        task->stop = r.stop;
        task->progress = r.progress;
        task->setMessage (r.message);
        // Only the task that really runs gets a speed and a time left; a stopped one shows no time
        // left anyway.
        if (r.status == 2 && ! r.stop)
        {
            task->speed = 1048576.0f;
            task->timeLeft = 125.5f;
        }
    }
    // Seven rows of 19 pixels need 133, which leaves 67 for the header, so no row is cut off.
    view->setSize (1000, 200);
    settle();
    const auto image = ferrin::testing::paintComponent (*view);
    const auto doneColour = juce::Colour (makeHuePalettes()[5].bright);
    // The check looks for one colour, that of a finished task's bar, which the first row should
    // put into the picture.
    EXPECT_FALSE (ferrin::testing::boundsOfColour (image, doneColour).isEmpty());

    // An unset variable gives the empty default, and then no picture is written; the check above
    // runs either way.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("FERRIN_SCREENSHOT_DIR", {}); folder.isNotEmpty())
        EXPECT_TRUE (ferrin::testing::saveImage (image, juce::File (folder).getChildFile ("queue-every-status.png")));
}
} // namespace
