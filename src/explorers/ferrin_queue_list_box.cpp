/*
 * Shows the queue of file jobs as a table and lets the user cancel, retry, rename or clear them.
 * The facade's taskAdded and taskRemoved keep the rows in step with its queue, so a row number
 * here is also the index handed back to it. Actions do not erase rows themselves: they call the
 * facade's removeTask, and the row goes when taskRemoved arrives. Notices from tasks only trigger
 * an asynchronous update, in which handleAsyncUpdate refreshes the table once and may scroll to
 * the running row. The lists of rows have no lock, so everything stays on the message thread.
 */
#include "explorers/ferrin_queue_list_box.h"

#include <algorithm>

#include "base/log.h"
#include "base/thread_checks.h"
#include "base/visible_name.h"
#include "explorers/queue_cell_texts.h"
#include "state/identifiers.h"
#include "ui/context_menu_keys.h"
#include "ui/embedded_typefaces.h"
#include "ui/hue_palette.h"
#include "ui/look_and_feel_norvane.h"
#include "ui/modal_prompts.h"
#include "ui/panels/file_name_component.h"
#include "ui/typeface_names.h"
#include "ui/widgets/small_label.h"

namespace
{
const juce::Colour trackColour (0xff646464);
constexpr int staticPanelBackgroundColourId = 0x2000100;

struct Column
{
    int id;
    const char* title;
    int width;
    int minimumWidth;
    int flags;
};

constexpr int shownColumn = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
    | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu
    | juce::TableHeaderComponent::sortable;
// Only the visible bit is cleared, so the user can still switch such a column on from the header's
// menu.
constexpr int hiddenColumn = shownColumn & ~juce::TableHeaderComponent::visible;

// The order here is the order in which the columns are first laid out. The width of the Info
// column is only a starting value, since resized() recalculates it.
const Column queueColumns[] = {
    { FerrinQueueListBox::numberColumn, "#", 32, 30, shownColumn },
    { FerrinQueueListBox::progressColumn, "Progress", 80, 80, shownColumn },
    { FerrinQueueListBox::fileColumn, "File", 210, 30, shownColumn },
    { FerrinQueueListBox::sizeColumn, "Size", 64, 30, shownColumn },
    { FerrinQueueListBox::statusColumn, "Status", 80, 30, shownColumn },
    { FerrinQueueListBox::speedColumn, "Speed", 80, 30, shownColumn },
    { FerrinQueueListBox::directionColumn, "Direction", 80, 30, shownColumn },
    { FerrinQueueListBox::timeTakenColumn, "Time taken", 80, 30, hiddenColumn },
    { FerrinQueueListBox::timeLeftColumn, "Time left", 80, 30, shownColumn },
    { FerrinQueueListBox::infoColumn, "Info", 420, 30, shownColumn },
    { FerrinQueueListBox::sourceColumn, "Source", 420, 30, hiddenColumn },
    { FerrinQueueListBox::destinationColumn, "Destination", 420, 30, hiddenColumn },
};

// The program's name dialog: a FileNameComponent in a modal window titled "New file name".
std::optional<juce::String> showNewFileNameDialog (const juce::String& initialName)
{
    // The content lives on the stack and is handed over as non-owned; that works because runModal
    // returns only after the window is done with it.
    FileNameComponent content (initialName, "Enter new name");
    content.setSize (300, 80);

    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&content);
    options.dialogTitle = "New file name";
    options.dialogBackgroundColour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // A result of zero or less means the dialog was dismissed, which gives nullopt. A confirmed
    // empty text is still returned, as an empty string, so callers can tell the two apart.
    if (options.runModal() <= 0)
        return std::nullopt;
    return content.getEditor().getText();
}
} // namespace

FerrinQueueListBox::FerrinQueueListBox (FerrinApiIfc& facade, juce::ValueTree keepInViewNode)
    : juce::TableListBox ({}, nullptr), api (facade), keepInView (std::move (keepInViewNode))
{
    // A node without the property counts as switched on.
    keepActiveInView = keepInView.getProperty (IDs::value, true);
    api.addListener (this);

    setModel (this);
    setRowHeight (rowHeight);
    setMultipleSelectionEnabled (true);
    setAutoSizeMenuOptionShown (false);
    for (const auto& column : queueColumns)
        getHeader().addColumn (column.title, column.id, column.width, column.minimumWidth, -1, column.flags);

    keepInView.addListener (this);
    // The scroll bars are children of the list, so the watcher has to receive the events of nested
    // components too.
    addMouseListener (&scrollWatcher, true);
}

// Every source of callbacks is disconnected before the pending update is cancelled, so nothing can
// trigger a new one afterwards. The model is cleared last because this object is its own model,
// and the base class must not call it once this part is destroyed.
FerrinQueueListBox::~FerrinQueueListBox()
{
    removeMouseListener (&scrollWatcher);
    keepInView.removeListener (this);
    api.removeListener (this);
    for (auto& task : rows)
        task->listeners.remove (this);
    cancelPendingUpdate();
    setModel (nullptr);
}

// A row outside the list, including the -1 used for the background, gives null. Callers rely on
// this, as the table may still ask for a row that has just left.
std::shared_ptr<FerrinTask> FerrinQueueListBox::getTask (int row) const
{
    return juce::isPositiveAndBelow (row, static_cast<int> (rows.size())) ? rows[static_cast<size_t> (row)] : nullptr;
}

// The lookup in listedRows answers for tasks that have left without scanning the queue, and
// guarantees that the search below finds something. The pointer is only compared, not
// dereferenced. A task listed more than once gives its first row.
int FerrinQueueListBox::rowOf (const FerrinTask* task) const
{
    if (! listedRows.contains (task))
        return -1;
    const auto found = std::find_if (rows.begin(), rows.end(), [task] (const auto& row) { return row.get() == task; });
    return static_cast<int> (found - rows.begin());
}

//==============================================================================
void FerrinQueueListBox::taskAdded (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    task->listeners.add (this);
    // Counted before the move in the next step, which leaves the task pointer empty. The count
    // lets one task occupy several rows.
    ++listedRows[task.get()];
    rows.push_back (std::move (task));
    triggerAsyncUpdate();
}

// The task comes in by value, which keeps it alive after its row is erased, so its address and
// listener list can still be used below. A task that is not listed changes nothing but still
// triggers an update.
void FerrinQueueListBox::taskRemoved (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto listed = listedRows.find (task.get());
    if (listed != listedRows.end())
    {
        // A task listed once is looked for from the back: clearing the queue removes its last row
        // first, which then costs the same for any length of queue.
        if (listed->second == 1)
            rows.erase (std::prev (std::find (rows.rbegin(), rows.rend(), task).base()));
        else
            rows.erase (rows.begin() + rowOf (task.get()));
        // Listening ends only when the last row of the task is gone. Its address must also leave
        // finishedBeforeAutoClear: a later task could be allocated at the same address and would
        // then be spared from auto clear by mistake.
        if (--listed->second == 0)
        {
            listedRows.erase (listed);
            finishedBeforeAutoClear.erase (task.get());
            task->listeners.remove (this);
        }
    }
    triggerAsyncUpdate();
}

void FerrinQueueListBox::statusChanged (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (task->status.load() == FerrinTaskStatus::done)
    {
        ferrin::log::debug ("Completed ferrin of {}", task->source.getFullPath());
        // Only tasks that finish while auto clear is on are removed; those already done when it
        // was switched on stay. The row is looked up at this moment because earlier removals may
        // have moved it.
        if (autoClearFinished && ! finishedBeforeAutoClear.contains (task.get()))
            if (const auto row = rowOf (task.get()); row >= 0)
                api.removeTask (row);
    }
    triggerAsyncUpdate();
}

void FerrinQueueListBox::speedChanged (std::shared_ptr<FerrinTask>)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void FerrinQueueListBox::progressChanged (std::shared_ptr<FerrinTask>)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void FerrinQueueListBox::timeLeftChanged (std::shared_ptr<FerrinTask>)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

// Runs for changes made elsewhere and also, synchronously, when the queue's own menu writes the
// property.
void FerrinQueueListBox::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (property == IDs::value)
    {
        keepActiveInView = tree.getProperty (IDs::value, false);
        // Turned on by the user: the running row is wanted in view now.
        if (keepActiveInView)
            userActiveSince.reset();
    }
}

// Any number of notices since the last run end in this single pass. The table learns the new
// number of rows first, so that scrolling afterwards works with the current content.
void FerrinQueueListBox::handleAsyncUpdate()
{
    {
        // Rows that left may shorten the selection: that is no choice of the user's.
        const juce::ScopedValueSetter<bool> updating (updatingRows, true);
        updateContent();
    }
    // Progress and texts change without the number of rows changing, so the whole list is redrawn.
    repaint();

    if (! keepActiveInView || menuOpen)
        return;
    if (userActiveSince.has_value())
    {
        // No timer ends the pause: the time is only checked when an update comes in. A queue that
        // sends no notices therefore stays where the user left it.
        if (clock() - *userActiveSince < autoScrollIdleMs)
            return;
        userActiveSince.reset();
    }
    if (const auto running = findRunningRow(); running >= 0)
        scrollToEnsureRowIsOnscreen (running);
}

int FerrinQueueListBox::findRunningRow()
{
    // Jobs run in queue order: looked for from where the running task was last seen (and then
    // from the top), it is found after a few rows however long the queue.
    const auto isRunning = [] (const auto& task) { return task->status.load() == FerrinTaskStatus::inProgress; };
    // The hint is limited to the size of the list because rows may have left since it was stored.
    // With a hint of 40 and the running task now in row 41, two rows are looked at; with 10 rows
    // left, the first search is empty and the second covers all of them.
    const auto from = rows.begin() + static_cast<std::ptrdiff_t> (std::min (runningRowHint, rows.size()));
    auto running = std::find_if (from, rows.end(), isRunning);
    if (running == rows.end())
    {
        running = std::find_if (rows.begin(), from, isRunning);
        // The second search stops at the starting point, so ending there means that no row is
        // running. The hint is then left as it was.
        if (running == from)
            return -1;
    }
    runningRowHint = static_cast<size_t> (running - rows.begin());
    return static_cast<int> (runningRowHint);
}

bool FerrinQueueListBox::isRowFullyShown (int row)
{
    const auto* rowsViewport = getViewport();
    const auto top = rowsViewport->getViewPositionY();
    // With rows 20 pixels high, row 5 covers 100 to 120. In a view 200 high scrolled to 60 it is
    // fully shown, as 100 is at least 60 and 120 at most 260; scrolled to 110 its top is cut off
    // and it does not count.
    return row * getRowHeight() >= top && (row + 1) * getRowHeight() <= top + rowsViewport->getViewHeight();
}

// Auto-scroll moving the rows under the pointer would make a click land on another row than the
// one aimed at, so it waits while the user works in the queue.
void FerrinQueueListBox::noteUserActivity()
{
    userActiveSince = clock();
}

// Scrolling back until the running row is fully visible is taken as a wish to follow it again, so
// the pause ends at once. Scrolling anywhere else, or with nothing running, starts the pause
// afresh.
void FerrinQueueListBox::userScrolled()
{
    const auto running = findRunningRow();
    if (running >= 0 && isRowFullyShown (running))
        userActiveSince.reset();
    else
        noteUserActivity();
}

// The watcher hears the mouse events of all children, so only those coming from a scroll bar are
// treated as scrolling.
void FerrinQueueListBox::ScrollWatcher::mouseDrag (const juce::MouseEvent& e)
{
    if (dynamic_cast<juce::ScrollBar*> (e.eventComponent) != nullptr)
        owner.userScrolled();
}

void FerrinQueueListBox::ScrollWatcher::mouseUp (const juce::MouseEvent& e)
{
    if (dynamic_cast<juce::ScrollBar*> (e.eventComponent) != nullptr)
        owner.userScrolled();
}

void FerrinQueueListBox::selectedRowsChanged (int)
{
    // Set while handleAsyncUpdate refreshes the table, so a selection that shrinks because rows
    // left does not pause auto-scroll.
    if (! updatingRows)
        noteUserActivity();
}

void FerrinQueueListBox::setClock (Clock newClock)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    jassert (newClock != nullptr);
    // The pause compares two readings of this clock in milliseconds, so a time noted with the
    // previous clock has no meaning for the new one.
    clock = std::move (newClock);
}

void FerrinQueueListBox::buttonClicked (juce::Button*)
{
    scrollToEnsureRowIsOnscreen (0);
}

//==============================================================================
void FerrinQueueListBox::resized()
{
    juce::TableListBox::resized();

    auto& columnHeader = getHeader();
    auto others = 0;
    for (int id = numberColumn; id <= directionColumn; ++id)
        if (id != infoColumn && columnHeader.isColumnVisible (id))
            others += columnHeader.getColumnWidth (id);
    // Info takes what the counted columns leave: 900 pixels with 500 used gives 400, while 500
    // pixels with 600 used gives the lower limit of 30.
    columnHeader.setColumnWidth (infoColumn, juce::jmax (30, getWidth() - others));
}

int FerrinQueueListBox::getNumRows()
{
    return static_cast<int> (rows.size());
}

void FerrinQueueListBox::paintRowBackground (juce::Graphics& g, int row, int, int, bool rowSelected)
{
    auto colour = findColour (staticPanelBackgroundColourId);
    if (rowSelected)
        colour = findColour (juce::DirectoryContentsDisplayComponent::highlightColourId);
    else if (row % 2 == 0)
        colour = colour.withBrightness (juce::jmin (1.0f, colour.getBrightness() * 1.12f));
    g.fillAll (colour);
}

juce::String FerrinQueueListBox::getCellText (int row, int columnId)
{
    const auto task = getTask (row);
    if (task == nullptr)
        return {};

    namespace T = QueueCellTexts;
    switch (columnId)
    {
        // Rows count from 0, the displayed numbers from 1.
        case numberColumn: return juce::String (row + 1);
        case fileColumn: return visibleName (T::fileName (task->getName()));
        case statusColumn: return task->getStatusText();
        case infoColumn: return task->getMessage();
        case sizeColumn: return T::size (task->totalSize.load());
        case speedColumn: return T::speed (task->speed.load());
        case timeTakenColumn: return T::timeTaken (task->elapsed.load());
        case timeLeftColumn:
            // A job that stopped has no time left, whatever it last estimated.
            if (task->stop.load() || task->status.load() == FerrinTaskStatus::failed)
                return "-";
            return T::timeLeft (task->speed.load(), task->timeLeft.load());
        case directionColumn: return juce::String::charToString (T::directionGlyph (task->source.location, task->destination.location));
        case sourceColumn: return visibleName (task->source.getFullPath());
        case destinationColumn: return visibleName (task->destination.getFullPath());
        default: return {};
    }
}

void FerrinQueueListBox::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    const auto task = getTask (row);
    if (task == nullptr)
        return;

    // Status and stop flag are read once, so that all branches below judge the cell by the same
    // state even if the task moves on meanwhile.
    const auto status = task->status.load();
    const auto stopped = task->stop.load();
    const auto isNorvane = dynamic_cast<LookAndFeelNorvane*> (&getLookAndFeel()) != nullptr;
    const auto bright = [this] (int hue) { return juce::Colour (huePaletteFor (*this, hue).bright); };

    g.setFont (juce::Font (TypefaceNames::text55, 12.0f, juce::Font::plain));

    if (columnId == progressColumn)
    {
        const juce::Rectangle<int> box (0, 4, width - 4, height - 8);
        if (status == FerrinTaskStatus::done)
        {
            g.setColour (isNorvane ? bright (5) : trackColour);
            g.fillRect (box);
            return;
        }
        g.setColour (trackColour);
        g.fillRect (box);
        const auto progress = juce::jlimit (0.0f, 1.0f, task->progress.load());
        // The bar loses the same 4 pixels as the box: in a cell 80 wide, progress 0.5 gives 40 - 4
        // = 36 and progress 1 gives 76, the full box. Very small progress would come out negative
        // and is held at 0.
        const auto barWidth = juce::jlimit (0, juce::jmax (0, width - 4), juce::roundToInt (static_cast<float> (width) * progress) - 4);
        if (isNorvane)
            g.setColour (status == FerrinTaskStatus::failed ? bright (0) : findColour (SmallLabel::textColourId));
        g.fillRect (box.withWidth (barWidth));
        return;
    }

    if (isNorvane)
    {
        // A stopped task takes the colour of a failed one, and this is checked first, so it wins
        // over done.
        if (status == FerrinTaskStatus::failed || stopped)
            g.setColour (bright (0));
        else if (status == FerrinTaskStatus::done)
            g.setColour (bright (5));
        else
            g.setColour (findColour (SmallLabel::textColourId));
    }

    auto justification = juce::Justification::centredLeft;
    if (columnId == numberColumn)
        justification = juce::Justification::centred;
    else if (columnId == directionColumn)
        g.setFont (getIconFontAwesome (14.0f));

    // One line at a minimum scale of 1.0 means that long text is cut with an ellipsis rather than
    // squeezed.
    g.drawFittedText (getCellText (row, columnId), 0, 0, width, height - 1, justification, 1, 1.0f);
}

juce::String FerrinQueueListBox::getCellTooltip (int row, int columnId)
{
    const auto task = getTask (row);
    // The cell shows only the file's name, so the tooltip supplies the full path of the source.
    return task != nullptr && columnId == fileColumn ? task->source.getFullPath() : juce::String();
}

//==============================================================================
void FerrinQueueListBox::cellClicked (int row, int, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && getTask (row) != nullptr)
        runQueueMenu (row);
}

void FerrinQueueListBox::backgroundClicked (const juce::MouseEvent& event)
{
    // Row -1 has no task, so the menu holds just the two settings.
    if (event.mods.isRightButtonDown())
        runQueueMenu (-1);
}

bool FerrinQueueListBox::keyPressed (const juce::KeyPress& key)
{
    if (ContextMenuKeys::isMenuKeyPress (key))
    {
        runQueueMenuByKey();
        return true;
    }
    return juce::TableListBox::keyPressed (key);
}

bool FerrinQueueListBox::keyStateChanged (bool isKeyDown)
{
    if (ContextMenuKeys::menuKeyWentDown (isKeyDown))
    {
        runQueueMenuByKey();
        return true;
    }
    return juce::TableListBox::keyStateChanged (isKeyDown);
}

void FerrinQueueListBox::runQueueMenuByKey()
{
    const auto row = ContextMenuKeys::keyboardRow (*this);
    // Without a selected row the menu is the background's, as a right click beside the rows gives.
    const auto menuRow = getTask (row) != nullptr ? row : -1;
    runQueueMenu (menuRow, ContextMenuKeys::menuOptionsAtRow (*this, menuRow));
}

void FerrinQueueListBox::deleteKeyPressed (int)
{
    // The tasks are collected before anything is removed, since each removal shifts the rows.
    // Whatever selection remains is then cleared, so that it does not rest on rows that moved up.
    removeTasks (selectedTasks());
    deselectAllRows();
}

void FerrinQueueListBox::addTaskMenuItems (juce::PopupMenu& menu, FerrinTask& task)
{
    switch (task.status.load())
    {
        case FerrinTaskStatus::failed:
            // The choice depends on the opening words of the message: if that wording changes
            // where it is produced, these tasks fall back to a plain retry.
            if (task.type == FerrinTaskType::copy && task.getMessage().startsWith ("File already exists"))
                menu.addItem (retryWithNewNameItem, "Retry with new name");
            else
                menu.addItem (retryItem, "Retry");
            menu.addItem (removeItem, "Remove");
            break;
        case FerrinTaskStatus::created:
        case FerrinTaskStatus::waiting:
        case FerrinTaskStatus::preparing:
        case FerrinTaskStatus::inProgress:
            // Cancel and Remove share one item id and therefore one action; only the label depends
            // on the status.
            menu.addItem (removeItem, "Cancel");
            break;
        default:
            menu.addItem (removeItem, "Remove");
            break;
    }
}

void FerrinQueueListBox::runQueueMenu (int row, const juce::PopupMenu::Options& where)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    juce::PopupMenu menu;
    // The clicked row decides which items are offered, but the actions work on the whole
    // selection.
    if (auto task = getTask (row))
    {
        addTaskMenuItems (menu, *task);
        menu.addSeparator();
    }
    menu.addItem (keepInViewItem, "Keep active ferrin in view", true, keepActiveInView);
    menu.addItem (autoClearItem, "Auto clear finished ferrins", true, autoClearFinished);

    // The rows chosen now; while the menu is open tasks may finish and leave, so each is found
    // again by its task when its action runs.
    const auto chosen = selectedTasks();
    const auto choice = [&] {
        // The flag keeps auto-scroll from moving rows beneath the open menu. It is restored when
        // the lambda returns, before the chosen action runs.
        const juce::ScopedValueSetter<bool> open (menuOpen, true);
        return ModalPrompts::showMenu (menu, where);
    }();
    // The pause counts from the closing of the menu, even if nothing was chosen. This has to come
    // before the switch: turning on the keep-in-view item clears the pause through
    // valueTreePropertyChanged, and noting activity later would bring it back.
    noteUserActivity();
    switch (choice)
    {
        case retryItem: retryTasks (chosen); break;
        case removeItem:
            removeTasks (chosen);
            deselectAllRows();
            break;
        case keepInViewItem:
            keepActiveInView = ! keepActiveInView;
            keepInView.setProperty (IDs::value, keepActiveInView, nullptr);
            break;
        case autoClearItem: toggleAutoClear(); break;
        case retryWithNewNameItem: retryTasksWithNewName (chosen); break;
        default: break;
    }
}

// Shared pointers are returned instead of row numbers, so the tasks stay alive and identifiable
// while a menu or dialog is open and the queue changes.
FerrinQueueListBox::Tasks FerrinQueueListBox::selectedTasks() const
{
    Tasks chosen;
    const auto selection = getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
        if (auto task = getTask (selection[i]))
            chosen.push_back (std::move (task));
    return chosen;
}

void FerrinQueueListBox::removeTasks (const Tasks& chosen)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    std::vector<const FerrinTask*> remaining;
    for (const auto& task : chosen)
        remaining.push_back (task.get());

    // Highest row first, each row looked up just before its removal: the facade announces a removal
    // at once, which moves the rows below it.
    while (! remaining.empty())
    {
        auto highest = remaining.end();
        auto highestRow = -1;
        for (auto it = remaining.begin(); it != remaining.end(); ++it)
            if (const auto row = rowOf (*it); row > highestRow)
                highestRow = row, highest = it;
        // Tasks that have left give row -1 and can never be the highest. When only such tasks
        // remain, nothing is found and the loop ends.
        if (highest == remaining.end())
            break;
        remaining.erase (highest);
        api.removeTask (highestRow);
    }
}

void FerrinQueueListBox::toggleAutoClear()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    autoClearFinished = ! autoClearFinished;
    // Tasks done at the moment of switching on are remembered, so that a late status notice does
    // not remove them. Switching off empties the set, and the next switching on records it anew.
    finishedBeforeAutoClear.clear();
    if (autoClearFinished)
        for (const auto& task : rows)
            if (task->status.load() == FerrinTaskStatus::done)
                finishedBeforeAutoClear.insert (task.get());
}

void FerrinQueueListBox::retryTasks (const Tasks& chosen)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (const auto& task : chosen)
    {
        // The selection may be mixed, and tasks may have left while the menu was open, so only
        // failed tasks still in the queue are retried.
        if (rowOf (task.get()) < 0 || task->status.load() != FerrinTaskStatus::failed)
            continue;
        // Both flags are set before the callback is sent, so its receivers find the task ready to
        // run again.
        task->stop = false;
        task->retry = true;
        task->fireCallbackAsync (&FerrinTask::Listener::retryRequested);
    }
}

void FerrinQueueListBox::retryTasksWithNewName (const Tasks& chosen)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    Tasks renamed;
    for (const auto& task : chosen)
    {
        // Checked anew for each task, because the queue goes on changing while the dialog for the
        // previous one is open.
        if (rowOf (task.get()) < 0 || task->status.load() != FerrinTaskStatus::failed)
            continue;

        ModalPrompts::NameRequest request;
        request.title = "New file name";
        request.label = "Enter new name";
        request.initialText = QueueCellTexts::nameWithoutExtension (task->getName());
        const auto name = ModalPrompts::askName (request, [&request] { return showNewFileNameDialog (request.initialText); });
        // Dismissing one dialog skips that task only: it stays in the queue as failed, and the
        // next one is still asked about.
        if (! name.has_value())
            continue;

        auto destination = task->destination;
        destination.name = *name;
        destination.valid = true;
        // The retry is a new job with the same source; the failed task itself is not restarted.
        api.copyFromMachine (task->source, destination);
        renamed.push_back (task);
    }
    // The replaced tasks are removed together after the last dialog, and any that left in the
    // meantime are skipped by removeTasks.
    removeTasks (renamed);
}
