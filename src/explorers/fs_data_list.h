#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "explorers/file_list.h"
#include "explorers/last_selected_file.h"
#include "explorers/slot_clipboard.h"
#include "explorers/task_subscriptions.h"
#include "jobs/background_drop_work.h"
#include "jobs/ferrin_api_ifc.h"
#include "jobs/message_thread_slices.h"
#include "state/listing_cache.h"
#include "ui/widgets/has_hue.h"

// The table of a device's data store at one data path ("/projects", "/presets", "/samples",
// "/soundbanks/<bank>"): one row per slot with its number, name, size, sample duration and write
// protection. Renames go straight to the device; every other change is a queued job. Drags out of
// and drops into the table are in fs_data_list_drops.cpp.
//
// Rows are kept with the path they were listed for. After setPath the previous path's rows stay on
// screen until the new listing arrives, but no action reaches them: every action builds its slot
// paths from the listed rows of the path shown. Paths are UTF-8 text. Message thread only.
class FsDataList : public juce::TableListBox,
                   public juce::TableListBoxModel,
                   public juce::DragAndDropTarget,
                   public juce::FileDragAndDropTarget,
                   public HasHue,
                   public ListingCacheIfc::Listener,
                   public juce::AsyncUpdater,
                   public FerrinApiIfc::Listener,
                   public FerrinTask::Listener,
                   public LastSelectedFile::Listener,
                   public juce::Label::Listener
{
public:
    enum ColumnIds
    {
        slotColumn = 1,
        nameColumn = 2,
        sizeColumn = 3,
        durationColumn = 4,
        protectedColumn = 12
    };

    enum MenuIds
    {
        cutItem = 1,
        copyItem = 3,
        deleteItem = 4,
        saveItem = 5,
        loadItem = 6,
        pasteItem = 7,
        refreshItem = 8,
        renameItem = 9
    };

    // Data kinds of the table's slots.
    static constexpr int projectKind = 0;
    static constexpr int soundKind = 3; // presets and sounds
    static constexpr int sampleKind = 4;

    FsDataList (FerrinApiIfc& api, juce::ValueTree devices, const std::string& path, int dataKind, ListingCache& listingCache,
                SlotClipboard& clipboard, int listId, LastSelectedFile& lastSelectedFile);
    ~FsDataList() override;

    // Asks the cache for a fresh listing of the path shown.
    void requestRefresh();
    // Shows another path: its cached listing at once when there is one, then a fresh one. The path
    // comes back scrolled as it was left (at the top the first time).
    void setPath (const std::string& newPath);
    const std::string& getPath() const { return path; }
    // Columns 3 and 4 (samples) or column 12 (other kinds).
    void showSampleColumns (bool samples);

    // The Name column's narrowest, at which names still read; it gives way down to this so that
    // the columns after it stay whole in a narrow table.
    static constexpr int readableNameWidth = 100;
    void resized() override;

    // Of the rows listed for the path shown; nothing for stale rows or rows out of range.
    std::optional<DataListingEntry> getEntry (int row);
    std::optional<std::string> slotPath (int row);
    // Moves `row` forward to the first writable empty slot from it on; false when there is none.
    [[nodiscard]] bool findFreeSlot (int& row);

    bool hasRoomAtSlot (int slot);
    int countFreeSlotsFrom (int slot);
    juce::String notEnoughSlotsMessage (int requested, int available) const;
    [[nodiscard]] bool checkDroppedFiles (const juce::StringArray& paths);

    // "1.23 sec" of an occupied slot's sample data; sizes below the 64-byte header give 0.
    static juce::String durationText (juce::uint32 size);

    juce::PopupMenu makeContextMenu();
    void performMenuItem (int itemId, int clickedRow);
    void copySelected();
    void cutSelected();
    void paste();

    // juce::Component
    void paintOverChildren (juce::Graphics&) override;
    // Shift+F10 and the Menu key open the context menu at the keyboard's row.
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void dataListingChanged (const juce::String& listedPath, const std::vector<DataListingEntry>& listing) override;
    void handleAsyncUpdate() override;
    void taskAdded (std::shared_ptr<FerrinTask>) override;
    void statusChanged (std::shared_ptr<FerrinTask>) override;
    void lastSelectedFileChanged (const SelectedFileInfo&) override;
    void labelTextChanged (juce::Label*) override;
    // Return or Escape in the rename editor leaves the focus in the table.
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    int getDropRow() const { return dropRow; }
    // A dropped folder is still being walked, or dropped files are still being sent.
    bool isHandlingDrop() const { return walks.isBusy() || sends.isBusy(); }
    bool isFileDragOver() const { return fileDragOver; }
    bool areFilesAcceptable() const { return filesAcceptable; }

    int deviceIndex = 0;
    int dataKind;
    juce::String fileFilterPattern;
    juce::File lastFolder;
    bool holdsSelection = false;

    // Shows a message box that does not block; tests put a recorder here.
    std::function<void (const juce::String& title, const juce::String& message)> showMessage;

private:
    struct ShownRows;

    // The entry painted on a row, stale or not.
    std::optional<DataListingEntry> shownEntry (int row);
    bool rowsAreCurrent() const { return rowsPath == path; }
    std::string slotPathOf (int slot) const { return path + "/" + std::to_string (slot); }
    Locurl slotLocation (const std::string& slotPathText, const juce::String& name = {}) const;
    std::vector<int> selectedRowsAscending() const;
    // Whether a slot of `sourcePath` may go into this table: same data root.
    bool acceptsSlotsFrom (const std::string& sourcePath) const;
    void copyOrCut (std::vector<std::string>& target);
    void setDropRow (int row);
    void dropSlots (const juce::Array<juce::var>& description, int targetSlot);
    void dropFileList (const SourceDetails& details, int targetSlot);
    // The dropped files that exist, with folders replaced by the files of the table's kind below
    // them; then `send` with them, at once or, when there is a folder to walk, from off the message
    // thread.
    void expandDropped (FileList dropped, std::function<void (std::vector<juce::String>)> send);
    void sendToSlotsFrom (std::vector<juce::String> paths, int targetSlot);
    void sendToFreeSlots (std::vector<juce::String> paths, int row);
    // The first `slots.size()` files go to those slots of the path shown now, in slices; the rest
    // found no slot.
    void sendToSlots (std::vector<juce::String> paths, std::vector<int> slots);
    // findFreeSlot with rowsMutex held.
    [[nodiscard]] bool findFreeSlotInRows (int& row);
    // At the mouse unless told where.
    void showContextMenu (int clickedRow, const juce::PopupMenu::Options& options = {});
    void showContextMenuByKey();
    juce::Colour brightColour();

    FerrinApiIfc& api;
    juce::ValueTree devicesTree;
    std::string path;
    ListingCache& listingCache;
    SlotClipboard& clipboard;
    const int listId;
    LastSelectedFile& lastSelectedFile;
    int dropRow = -1;
    bool fileDragOver = false, filesAcceptable = false;
    juce::StringArray supportedExtensions;

    std::mutex rowsMutex;
    std::vector<DataListingEntry> rows;
    std::string rowsPath; // the path `rows` were listed for

    // Where each path was scrolled to when another was shown (one table serves the projects,
    // presets and samples, and every bank), and the position the path shown goes back to once its
    // rows are in.
    std::map<std::string, int> scrollOfPath;
    std::optional<int> scrollToRestore;
    void restoreScroll();

    TaskSubscriptions joinedTasks { *this };

    // Declared last: destroyed first, so no walk's result and no slice reaches a table half gone.
    MessageThreadSlices sends;
    BackgroundDropWork walks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FsDataList)
};
