#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "explorers/device_explorer_ifc.h"
#include "explorers/double_click_beside_columns.h"
#include "explorers/last_selected_file.h"
#include "explorers/task_subscriptions.h"
#include "jobs/ferrin_api_ifc.h"
#include "state/listing_cache.h"
#include "ui/widgets/has_hue.h"

class TableSmallLabel;

// The table of the device explorer panel: one row per entry of the shown device folder, with the
// columns Name, Size and, on the sample file system, Samples. It enters folders and goes up,
// renames in place, deletes after a confirmation, saves entries to a computer folder, pastes
// computer files from the clipboard, drags its rows out as a file list and publishes its selection
// to the shared selection. Rows come from the listing cache; device work goes through the facade.
// Message thread; the rows are still read and written under rowsLock.
class MachineFileTableListComponent : public juce::TableListBox,
                                      public juce::TableListBoxModel,
                                      public juce::ChangeBroadcaster,
                                      public juce::Label::Listener,
                                      public HasHue,
                                      public juce::ValueTree::Listener,
                                      public juce::AsyncUpdater,
                                      public FerrinApiIfc::Listener,
                                      public FerrinTask::Listener,
                                      public LastSelectedFile::Listener
{
public:
    enum ColumnIds
    {
        nameColumn = 2,
        sizeColumn = 3,
        samplesColumn = 5
    };

    enum MenuIds
    {
        renameItem = 1,
        deleteItem = 2,
        createFolderItem = 3,
        refreshItem = 4,
        saveItem = 6
    };

    // Listing-cache types of the shown file system.
    enum FileSystemType
    {
        sampleFileSystem = 0,
        rawFileSystem = 1,
        noFileSystem = 2
    };

    MachineFileTableListComponent (DeviceExplorerIfc& explorer, int listId, juce::ValueTree column, FerrinApiIfc& ferrinApi,
                                   ListingCache& listingCache, LastSelectedFile& lastSelectedFile);
    ~MachineFileTableListComponent() override;

    // Shows a folder: ".." parts are resolved, the cached listing is shown at once and a fresh one
    // is asked for, and COLUMN "cwd" follows.
    void setPath (juce::String folder);
    void goUp();
    void setFileSystemType (int type);
    int getFileSystemType() const { return fileSystemType; }
    void setListing (const std::vector<FileListingEntry>& listing);
    void saveToComputer();
    void pasteFiles (const juce::StringArray& paths);
    juce::String getPath() const;

    int getDeviceIndex() const { return deviceIndex; }
    void setDeviceIndex (int index)
    {
        if (index != deviceIndex)
            deselectAllRows();
        deviceIndex = index;
    }

    // A copy of the rows, and whether a row of that name is shown.
    std::vector<FileListingEntry> getRows();
    bool hasRowNamed (const juce::String& name);
    bool isActive() const { return isActiveList.load(); }

    // The folder text setPath makes of a requested one.
    static juce::String resolveFolder (juce::String folder);
    // The text of a sample count cell for a file size.
    static juce::String sampleCountText (juce::int64 size);

    // juce::Component
    void paintOverChildren (juce::Graphics&) override;
    // Shift+F10 and the Menu key open the context menu at the keyboard's row.
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    // juce::Label::Listener: renaming in the Name cell.
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;

    void handleAsyncUpdate() override;

    void taskAdded (std::shared_ptr<FerrinTask>) override;
    void statusChanged (std::shared_ptr<FerrinTask>) override;
    void lastSelectedFileChanged (const SelectedFileInfo&) override;

    // The context menu as it would be shown, and the action of one of its items.
    juce::PopupMenu makeContextMenu();
    void performMenuItem (int itemId, int row);
    // At the mouse unless told where.
    void showContextMenu (int row, const juce::PopupMenu::Options& options = {});

    // Opens the rename editor of a row's Name cell; false when the row has no cell on screen.
    [[nodiscard]] bool startRename (int row);

    // Warning boxes (title, message); tests put a recorder here.
    std::function<void (const juce::String&, const juce::String&)> showWarning;

    juce::File saveFolder;

private:
    void showContextMenuByKey();
    void enterFolder (int row);
    void updateActiveList (const SelectedFileInfo& info);
    void forgetTasks();
    int targetMachine() const;
    [[nodiscard]] bool copyRow (int row, FileListingEntry& out);
    TableSmallLabel* labelForRow (int row);

    DeviceExplorerIfc* explorer;
    const int listId;
    juce::ValueTree column;
    std::atomic<bool> isActiveList { false };
    FerrinApiIfc* ferrinApi;
    std::vector<FileListingEntry> rows;
    std::mutex rowsLock;
    juce::String path { "/" };
    mutable std::mutex pathLock;
    ListingCache* listingCache;
    int deviceIndex = 0;
    int fileSystemType = noFileSystem;
    LastSelectedFile* lastSelectedFile;
    TaskSubscriptions joinedTasks { *this };
    // A double click right of the last column opens the row as well.
    DoubleClickBesideColumns doubleClicks { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MachineFileTableListComponent)
};
