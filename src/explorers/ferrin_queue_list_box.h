#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jobs/ferrin_api_ifc.h"
#include "jobs/ferrin_task.h"

// The table of queued jobs under the device view's "Ferrins" bar: one row per task in queue order,
// following each task's progress, with the menu that cancels, removes and retries tasks. It learns
// of tasks only through the facade's listener and changes the queue only through the facade and the
// tasks' retry flags. It joins each listed task's listeners and leaves them when the row goes and
// when the view goes, since a task may outlive the view in the queue or in posted calls.
// Message thread only.
class FerrinQueueListBox : public juce::TableListBox,
                           public juce::TableListBoxModel,
                           public juce::Button::Listener,
                           public juce::AsyncUpdater,
                           public FerrinApiIfc::Listener,
                           public FerrinTask::Listener,
                           public juce::ValueTree::Listener
{
public:
    enum ColumnIds
    {
        numberColumn = 1,
        fileColumn = 3,
        statusColumn = 5,
        infoColumn = 6,
        progressColumn = 8,
        sizeColumn = 10,
        speedColumn = 11,
        timeTakenColumn = 12,
        timeLeftColumn = 13,
        directionColumn = 14,
        sourceColumn = 15,
        destinationColumn = 16
    };

    enum MenuItems
    {
        retryItem = 1,
        removeItem = 2, // "Remove" or "Cancel"
        keepInViewItem = 3,
        autoClearItem = 4,
        retryWithNewNameItem = 5
    };

    static constexpr int rowHeight = 19;
    // How long the user leaves the queue alone before keeping the running row in view goes on.
    static constexpr juce::uint32 autoScrollIdleMs = 4000;
    // Milliseconds, as juce::Time::getMillisecondCounter.
    using Clock = std::function<juce::uint32()>;

    FerrinQueueListBox (FerrinApiIfc& api, juce::ValueTree keepInView);
    ~FerrinQueueListBox() override;

    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    // Shift+F10 and the Menu key open the menu a right click gives, at the row the keyboard is on.
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    juce::String getCellTooltip (int row, int columnId) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void buttonClicked (juce::Button*) override;
    void handleAsyncUpdate() override;

    void taskAdded (std::shared_ptr<FerrinTask>) override;
    void taskRemoved (std::shared_ptr<FerrinTask>) override;

    void statusChanged (std::shared_ptr<FerrinTask>) override;
    void speedChanged (std::shared_ptr<FerrinTask>) override;
    void progressChanged (std::shared_ptr<FerrinTask>) override;
    void timeLeftChanged (std::shared_ptr<FerrinTask>) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    // The items a task's row offers: retry (or retry with a new name), cancel or remove.
    static void addTaskMenuItems (juce::PopupMenu& menu, FerrinTask& task);
    // Shows the menu of a row (-1: of the background) and performs the chosen item on the selected rows.
    void runQueueMenu (int row, const juce::PopupMenu::Options& where = {});

    // The text a cell shows; empty for the progress bar and rows that do not exist.
    juce::String getCellText (int row, int columnId);

    std::shared_ptr<FerrinTask> getTask (int row) const;
    bool isKeepingActiveInView() const noexcept { return keepActiveInView; }
    bool isAutoClearingFinished() const noexcept { return autoClearFinished; }
    // Whether the user's scrolling, selecting or open menu holds the view where it is.
    bool isAutoScrollPaused() const noexcept { return userActiveSince.has_value() || menuOpen; }
    void setClock (Clock);

private:
    void runQueueMenuByKey();
    using Tasks = std::vector<std::shared_ptr<FerrinTask>>;

    int rowOf (const FerrinTask* task) const;
    Tasks selectedTasks() const;
    // Each chosen task that is still listed, looked up again just before it is removed.
    void removeTasks (const Tasks& chosen);
    void retryTasks (const Tasks& chosen);
    void retryTasksWithNewName (const Tasks& chosen);
    void toggleAutoClear();

    // Hears the wheel and the scroll bars of the rows' viewport.
    struct ScrollWatcher : juce::MouseListener
    {
        explicit ScrollWatcher (FerrinQueueListBox& o) : owner (o) {}
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { owner.userScrolled(); }
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        FerrinQueueListBox& owner;
    };

    int findRunningRow();
    bool isRowFullyShown (int row);
    // The user scrolled: a view that shows the running row again lets auto-scroll go on at once.
    void userScrolled();
    void noteUserActivity();

    bool keepActiveInView = true;
    bool autoClearFinished = false;
    // The tasks already done when auto clear was turned on: they stay, even when the report of
    // their end reaches the table after that.
    std::unordered_set<const FerrinTask*> finishedBeforeAutoClear;
    Tasks rows;
    // How many rows each task has (one, unless announced twice); a task with none is not listened to.
    std::unordered_map<const FerrinTask*, int> listedRows;
    // Where the running task was last found.
    size_t runningRowHint = 0;
    // When the user last scrolled, selected or closed a menu while auto-scroll waits for them.
    std::optional<juce::uint32> userActiveSince;
    bool menuOpen = false;
    bool updatingRows = false;
    Clock clock = [] { return juce::Time::getMillisecondCounter(); };
    ScrollWatcher scrollWatcher { *this };
    FerrinApiIfc& api;
    juce::ValueTree keepInView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FerrinQueueListBox)
};
