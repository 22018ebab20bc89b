/*
 * Shows one device folder as a table and turns clicks, keys, menu choices and label edits into
 * requests to the device. A folder change runs through setPath, which tells the explorer, stores
 * the path, shows a cached listing if there is one and asks the cache for a fresh one; setListing
 * then swaps the rows in. Rows and path each have their own lock, and handlers work on a copy of a
 * row taken with copyRow, because a row number may be out of date by the time it is used. Bulk
 * work goes through the explorer's queue, one request per entry. Selection is shared with other
 * lists through the last selected file, which decides whether this list is the active one.
 */
#include "explorers/machine_file_table_list_component.h"

#include <algorithm>

#include "base/log.h"
#include "base/thread_checks.h"
#include "explorers/clipboard_file_list.h"
#include "explorers/file_list.h"
#include "explorers/table_small_label_factory.h"
#include "state/identifiers.h"
#include "state/path_strings.h"
#include "ui/context_menu_keys.h"
#include "ui/embedded_typefaces.h"
#include "ui/first_focus.h"
#include "ui/focus_return.h"
#include "ui/hue_palette.h"
#include "ui/icon_glyphs.h"
#include "ui/modal_prompts.h"
#include "ui/widgets/table_small_label.h"

namespace
{
// Up to this many selected rows, files are deleted one by one with an error box for each failure;
// beyond it every entry becomes a remove request. With 10 files each gets a direct call, with 11
// none does.
constexpr int maxDirectDeletes = 10;
// Hidden from the name label in refreshComponentForCell and put back in labelTextChanged. Both
// tests are case-sensitive and must stay alike, or a rename would lose or double the extension.
const juce::String soundExtension { ".pt-snd" };

// A name no folder path can carry: entering it would name another folder than the row's.
bool isEnterableName (const juce::String& name)
{
    // Entering a row appends its name to the path, so "a/b" would lead two levels down and ".."
    // would be resolved to the parent folder.
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/');
}

// Keeps the entry's own location, so a caller that wants another folder has to change the entry
// first, as deleteKeyPressed does.
Locurl locurlOf (int machine, const FileListingEntry& entry)
{
    return Locurl (machine, entry.location, entry.name, entry.isDirectory, entry.size);
}
} // namespace

MachineFileTableListComponent::MachineFileTableListComponent (DeviceExplorerIfc& explorerToUse, int listIdToUse, juce::ValueTree columnNode,
                                                              FerrinApiIfc& api, ListingCache& cache, LastSelectedFile& selection)
    : juce::TableListBox ({}, this),
      saveFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)),
      explorer (&explorerToUse),
      listId (listIdToUse),
      column (std::move (columnNode)),
      ferrinApi (&api),
      listingCache (&cache),
      lastSelectedFile (&selection)
{
    showWarning = ModalPrompts::showWarning;
    FirstFocus::mark (*this);

    // Drop targets tell a drag from a device table by this name.
    setName ("External Machine");
    setComponentID ("MachineFileTable");
    setMultipleSelectionEnabled (true);
    setRowHeight (21);
    setHeaderHeight (24);
    setOutlineThickness (0);

    // Only the columns common to both file systems are added here; setFileSystemType adds and
    // removes the Samples column. A maximum width of -1 means no limit.
    auto& columns = getHeader();
    columns.addColumn ("Name", nameColumn, 300, 50, -1, juce::TableHeaderComponent::visible);
    columns.addColumn ("Size", sizeColumn, 80, 50, -1, juce::TableHeaderComponent::visible);
    columns.setPopupMenuActive (false);

    // These three registrations are undone in the destructor. The objects behind them can outlive
    // the table, and would otherwise call a deleted listener.
    column.addListener (this);
    ferrinApi->addListener (this);
    lastSelectedFile->addListener (this);
}

MachineFileTableListComponent::~MachineFileTableListComponent()
{
    // A task may outlive the table: it must not call back into freed memory.
    forgetTasks();
    // A pending update would otherwise reach handleAsyncUpdate while the table is being taken
    // down.
    cancelPendingUpdate();
    ferrinApi->removeListener (this);
    lastSelectedFile->removeListener (this);
    column.removeListener (this);
}

void MachineFileTableListComponent::forgetTasks()
{
    joinedTasks.leaveAll();
}

int MachineFileTableListComponent::targetMachine() const
{
    return column.getProperty (IDs::targetMachine, 0);
}

juce::String MachineFileTableListComponent::getPath() const
{
    const std::lock_guard lock (pathLock);
    return path;
}

// Returns a copy, so the caller can walk through the rows without holding the lock while a new
// listing replaces them.
std::vector<FileListingEntry> MachineFileTableListComponent::getRows()
{
    const std::lock_guard lock (rowsLock);
    return rows;
}

bool MachineFileTableListComponent::hasRowNamed (const juce::String& name)
{
    const std::lock_guard lock (rowsLock);
    return std::any_of (rows.begin(), rows.end(), [&] (const auto& row) { return row.name == name; });
}

// The bounds check and the copy happen under one lock, so the row cannot disappear between them.
// Returns false for a negative or outdated row number and leaves out untouched; callers take that
// as a sign to skip the row.
bool MachineFileTableListComponent::copyRow (int row, FileListingEntry& out)
{
    const std::lock_guard lock (rowsLock);
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return false;
    out = rows[(size_t) row];
    return true;
}

// For "/a/b/..", the first cut leaves "/a/b" and the second "/a". For "/a/.." the second cut
// leaves nothing, which becomes "/" at the end, so going up never leads above the root.
juce::String MachineFileTableListComponent::resolveFolder (juce::String folder)
{
    // Each trailing ".." part takes the folder before it along. A name that merely ends in ".."
    // (x..) is a folder of its own, and a text without "/" names no device folder at all.
    while (folder.endsWith (".."))
    {
        const int slash = folder.lastIndexOfChar ('/');
        if (slash < 0)
        {
            folder = {};
            break;
        }
        if (folder.substring (slash + 1) != "..")
            break;
        folder = folder.substring (0, slash);
        const int parent = folder.lastIndexOfChar ('/');
        folder = parent < 0 ? juce::String() : folder.substring (0, parent);
    }
    if (folder.isEmpty() || ! folder.startsWithChar ('/'))
        return "/";
    return folder;
}

// The bytes after the header are counted in pairs: 1064 bytes give (1064 - 64) / 2 = 500 samples.
// An odd last byte is dropped by the integer division.
juce::String MachineFileTableListComponent::sampleCountText (juce::int64 size)
{
    // A file shorter than its 64-byte header holds no samples.
    return juce::String (size < 64 ? 0 : (size - 64) / 2);
}

// The one way into another folder, used by goUp, enterFolder and changes of the column's cwd
// property. The given text is resolved first, so what is stored and passed on no longer ends in a
// ".." part.
void MachineFileTableListComponent::setPath (juce::String folder)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    folder = resolveFolder (folder);
    // Row numbers of another folder name other entries: a selection stays only with its folder.
    if (folder != getPath())
        deselectAllRows();

    explorer->goToDirectory (folder);
    {
        const std::lock_guard lock (pathLock);
        path = folder;
    }

    // A cached listing fills the table at once, but may be out of date, so a refresh is requested
    // in either case. Without a file system there is nothing to list.
    if (fileSystemType != noFileSystem)
    {
        if (listingCache->hasListing (fileSystemType, folder))
            setListing (fileSystemType == rawFileSystem ? listingCache->getRawListing (folder) : listingCache->getSampleListing (folder));
        listingCache->requestRefresh (fileSystemType, folder);
    }

    // Writing the property calls valueTreePropertyChanged, which calls setPath when cwd differs
    // from the stored path. The path is stored above for that reason: with the old one still in
    // place, the two methods would call each other again.
    if (column[IDs::cwd].toString() != folder)
        column.setProperty (IDs::cwd, folder, nullptr);

    updateContent();
}

void MachineFileTableListComponent::goUp()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto current = getPath();
    if (current == "/")
        return;
    // Leaves the name of the folder being left in the column, for selection after the refresh:
    // from "/a/b" it stores "b" and then opens "/a". It is set before setPath, since that call
    // already starts the refresh.
    column.setProperty (IDs::selectAfterRefresh, current.fromLastOccurrenceOf ("/", false, false), nullptr);
    setPath (current + "/..");
}

void MachineFileTableListComponent::setFileSystemType (int type)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (type != fileSystemType)
    {
        auto& columns = getHeader();
        // Removed first whatever the new type is, so the column cannot be added twice. Only the
        // sample file system gets it back.
        columns.removeColumn (samplesColumn);
        if (type == sampleFileSystem)
            columns.addColumn ("Samples", samplesColumn, 80, 50, 100, juce::TableHeaderComponent::visible);
        // Row numbers from one file system mean nothing in the other, so the selection is dropped
        // along with the change.
        deselectAllRows();
        updateContent();
    }
    fileSystemType = type;
}

void MachineFileTableListComponent::setListing (const std::vector<FileListingEntry>& listing)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A new listing of the shown folder may order its rows differently: the chosen entries are
    // followed by name, so the rows selected are still the ones the user chose.
    juce::StringArray chosenNames;
    juce::SparseSet<int> chosenRows;
    {
        // The names are gathered from the old rows before the listing replaces them, all under one
        // lock, so that the selected numbers are matched with the rows they were made for. If "b"
        // was chosen in row 1 and now stands in row 2, row 2 is selected.
        const std::lock_guard lock (rowsLock);
        const auto picked = getSelectedRows();
        for (int i = 0; i < picked.size(); ++i)
            if (juce::isPositiveAndBelow (picked[i], (int) rows.size()))
                chosenNames.add (rows[(size_t) picked[i]].name);
        rows = listing;
        for (int row = 0; row < (int) rows.size(); ++row)
            if (chosenNames.contains (rows[(size_t) row].name))
                chosenRows.addRange ({ row, row + 1 });
    }
    // Done after the lock is released, because updateContent asks getNumRows, which takes the same
    // lock. The row count has to be current before the selection is set. Chosen entries that are
    // gone from the listing simply drop out.
    if (! chosenNames.isEmpty())
    {
        updateContent();
        setSelectedRows (chosenRows, juce::sendNotification);
    }
    triggerAsyncUpdate();
}

void MachineFileTableListComponent::handleAsyncUpdate()
{
    updateContent();
    repaint();
}

void MachineFileTableListComponent::resized()
{
    juce::TableListBox::resized();
}

// Marks the active list with a line across the header. It is drawn over the children because the
// header is itself a child and would cover it. A table 300 wide and 400 high gets a line from x 4
// to x 296 at y 20; one lower than 20 gets it at its bottom edge.
void MachineFileTableListComponent::paintOverChildren (juce::Graphics& g)
{
    if (! isActiveList.load())
        return;
    g.setColour (juce::Colour (huePaletteFor (*this, hue).bright));
    const auto y = (float) std::max (std::min (getHeight(), 20), 0);
    g.drawLine (4.0f, y, (float) (std::max (getWidth() - 8, 0) + 4), y, 1.0f);
}

bool MachineFileTableListComponent::keyPressed (const juce::KeyPress& key)
{
    if (ContextMenuKeys::isMenuKeyPress (key))
    {
        showContextMenuByKey();
        return true;
    }
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown())
    {
        // The V is looked for in both the key code and the typed character, in either case, so the
        // shortcut does not depend on which of them carries the letter.
        const auto code = key.getKeyCode();
        if (code == 'V' || code == 'v' || key.getTextCharacter() == 'v' || key.getTextCharacter() == 'V')
        {
            pasteFiles (getFilesFromClipboard());
            return true;
        }
        if (code == juce::KeyPress::upKey)
        {
            explorer->goUp();
            return true;
        }
    }
    return juce::TableListBox::keyPressed (key);
}

bool MachineFileTableListComponent::keyStateChanged (bool isKeyDown)
{
    if (ContextMenuKeys::menuKeyWentDown (isKeyDown))
    {
        showContextMenuByKey();
        return true;
    }
    return juce::TableListBox::keyStateChanged (isKeyDown);
}

// Used for both ways a menu key can be noticed, as a key press and as a key state change. The menu
// opens at the keyboard's row instead of at the mouse.
void MachineFileTableListComponent::showContextMenuByKey()
{
    const auto row = ContextMenuKeys::keyboardRow (*this);
    showContextMenu (row, ContextMenuKeys::menuOptionsAtRow (*this, row));
}

void MachineFileTableListComponent::pasteFiles (const juce::StringArray& paths)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The destination is taken once, when the user pastes. The request captures the API pointer
    // and not the table, so it does not touch the table when it runs later.
    const FerrinApiIfc::Target target { targetMachine(), getPath(), {} };
    auto shared = std::make_shared<const juce::StringArray> (paths);
    explorer->queueInOrder ((size_t) shared->size(), [api = ferrinApi, shared, target] (size_t i) {
        api->copy (Locurl::fromFile (computerFileFromPath (shared->getReference ((int) i))), target);
    });
}

int MachineFileTableListComponent::getNumRows()
{
    const std::lock_guard lock (rowsLock);
    return (int) rows.size();
}

void MachineFileTableListComponent::paintRowBackground (juce::Graphics& g, int, int, int, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (findColour (juce::DirectoryContentsDisplayComponent::highlightColourId));
}

// Draws only the icon in the name column; the name itself comes from the label made in
// refreshComponentForCell. With the row height of 21 the icon font is 15 high. Size and sample
// count stay empty for folders.
void MachineFileTableListComponent::paintCell (juce::Graphics& g, int row, int columnId, int w, int h, bool)
{
    FileListingEntry entry;
    if (! copyRow (row, entry))
        return;

    g.setColour (findColour (juce::DirectoryContentsDisplayComponent::textColourId));
    const auto iconHeight = (float) (h - 6);

    switch (columnId)
    {
        case nameColumn:
            if (entry.isDirectory)
            {
                g.setFont (getIconFontAwesome (iconHeight));
                g.drawText (juce::String::charToString (IconGlyphs::folderOutline), 7, 4, w - 4, h - 4, juce::Justification::topLeft, true);
            }
            else
            {
                g.setFont (getIconFontNorvane (iconHeight));
                g.drawText (juce::String::charToString (IconGlyphs::file), 7, 7, w - 4, h - 8, juce::Justification::centredLeft, true);
            }
            break;

        case sizeColumn:
        case samplesColumn:
            if (! entry.isDirectory)
            {
                g.setFont (12.0f);
                const auto text = columnId == sizeColumn ? juce::File::descriptionOfSizeInBytes (entry.size) : sampleCountText (entry.size);
                g.drawFittedText (text, 0, 0, w, h, juce::Justification::centredLeft, 1, 1.0f);
            }
            break;

        default:
            break;
    }
}

// The table hands over the cell's previous component, and this method must return it, replace it
// or delete it. The size and sample columns and rows that no longer exist have no component, so
// whatever was there is deleted.
juce::Component* MachineFileTableListComponent::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    FileListingEntry entry;
    if (columnId != nameColumn || ! copyRow (row, entry))
    {
        delete existing;
        return nullptr;
    }

    auto* label = dynamic_cast<TableSmallLabel*> (existing);
    if (label == nullptr)
    {
        delete existing;
        // Ownership passes to the table with the returned pointer, which is why the unique pointer
        // is released here.
        label = makeTableSmallLabel().release();
        label->addListener (this);
    }
    // Every time: a label made before the latest hue would keep the old colour.
    label->setHue (hue);
    label->setColour (TableSmallLabel::textColourId, findColour (juce::DirectoryContentsDisplayComponent::textColourId));

    // Setting a label's text closes its editor: a listing that arrives while the user types a new
    // name must not throw the typing away.
    if (label->isBeingEdited() && label->row == row)
        return label;

    // Sound files are shown without their extension; a rename keeps it.
    const auto shown = entry.name.endsWith (soundExtension) ? entry.name.upToLastOccurrenceOf (".", false, false) : entry.name;
    label->showEntry (row, shown, entry.isDirectory);
    return label;
}

TableSmallLabel* MachineFileTableListComponent::labelForRow (int row)
{
    return dynamic_cast<TableSmallLabel*> (getCellComponent (nameColumn, row));
}

void MachineFileTableListComponent::cellClicked (int row, int, const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showContextMenu (row);
    else
        sendChangeMessage();
}

void MachineFileTableListComponent::backgroundClicked (const juce::MouseEvent& event)
{
    // A click below the rows has no row of its own, so the menu is opened for the first selected
    // one, or for -1 when nothing is selected. A rename for -1 finds no label and does nothing.
    if (event.mods.isPopupMenu())
        showContextMenu (getNumSelectedRows() > 0 ? getSelectedRow (0) : -1);
    else
        deselectAllRows();
    sendChangeMessage();
}

void MachineFileTableListComponent::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    enterFolder (row);
}

// Return opens a folder and starts a rename on a file, whereas a double click only ever opens
// folders.
void MachineFileTableListComponent::returnKeyPressed (int row)
{
    FileListingEntry entry;
    if (! copyRow (row, entry))
        return;
    if (entry.isDirectory)
        enterFolder (row);
    else
        (void) startRename (row); // the row was just double-clicked: its cell is on screen
}

void MachineFileTableListComponent::enterFolder (int row)
{
    FileListingEntry entry;
    // Files and names that cannot form a path are ignored here, so callers need not check the row
    // themselves.
    if (! copyRow (row, entry) || ! entry.isDirectory || ! isEnterableName (entry.name))
        return;

    const auto current = getPath();
    setPath (current.isEmpty() ? entry.name : ensureTrailingSlash (current) + entry.name);
    deselectAllRows();
    updateContent();
    repaint();
    sendChangeMessage();
}

// Returns false when the row has no label, which is the case for rows scrolled out of view. The
// label's row is set again because labelTextChanged uses it to find the entry.
bool MachineFileTableListComponent::startRename (int row)
{
    auto* label = labelForRow (row);
    if (label == nullptr)
        return false;
    label->row = row;
    label->showEditor();
    return true;
}

void MachineFileTableListComponent::selectedRowsChanged (int)
{
    const int count = getNumSelectedRows();
    // An empty selection is not announced. updateActiveList clears this table when another list
    // becomes active, and announcing that would work against the other list's choice.
    if (count == 0)
        return;

    const auto folder = explorer->getCurrentPath();
    // Every selected row is announced in turn, so after a multiple selection the last one in row
    // order is the one that stays current.
    for (int i = 0; i < count; ++i)
    {
        FileListingEntry entry;
        if (copyRow (getSelectedRow (i), entry))
            lastSelectedFile->setSelectedFile ({ "R", entry.name, folder, listId });
    }
    sendChangeMessage();
}

void MachineFileTableListComponent::lastSelectedFileChanged (const SelectedFileInfo& info)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    updateActiveList (info);
}

// Keeps one list at a time marked: when the latest selection belongs to another list, this one
// gives up its rows and its line.
void MachineFileTableListComponent::updateActiveList (const SelectedFileInfo& info)
{
    isActiveList = info.listId == listId;
    if (! isActiveList.load())
        deselectAllRows();
    repaint();
}

// Renames the entry in the table right away and takes it back if the device reports a failure. The
// copy of the entry made here keeps the old name for that.
void MachineFileTableListComponent::labelTextChanged (juce::Label* changed)
{
    auto* label = dynamic_cast<TableSmallLabel*> (changed);
    FileListingEntry entry;
    if (label == nullptr || ! copyRow (label->row, entry))
        return;

    const auto device = targetMachine();
    const auto from = Locurl (device, entry.location, entry.name, entry.isDirectory, entry.size);

    auto newName = label->getText().trim();
    // A name of blanks only is not sent; the label is put back without a notification, as that
    // would call this method again.
    if (newName.isEmpty())
    {
        label->setText (entry.name, juce::dontSendNotification);
        return;
    }
    // The user typed over a name shown without its extension, so "snare" typed over "kick.pt-snd"
    // becomes "snare.pt-snd". The old name decides this.
    if (entry.name.endsWith (soundExtension))
        newName += soundExtension;
    const auto to = Locurl (device, entry.location, newName, entry.isDirectory, entry.size);

    {
        const std::lock_guard lock (rowsLock);
        if (juce::isPositiveAndBelow (label->row, (int) rows.size()))
            rows[(size_t) label->row].name = newName;
    }

    // The device may answer on its own thread, after this table or its rows have changed: the old
    // name goes back to the entry that was renamed, found by its folder and new name.
    juce::Component::SafePointer<MachineFileTableListComponent> safeThis (this);
    const auto oldName = entry.name;
    const auto folder = entry.location;
    // The callback runs when the rename fails. It only posts to the message thread, and the
    // pointer is tested there, because the table may have been deleted in between.
    ferrinApi->rename (from, to, [safeThis, oldName, newName, folder] {
        juce::MessageManager::callAsync ([safeThis, oldName, newName, folder] {
            auto* table = safeThis.getComponent();
            if (table == nullptr)
                return;
            {
                const std::lock_guard lock (table->rowsLock);
                for (auto& row : table->rows)
                {
                    if (row.location == folder && row.name == newName)
                    {
                        row.name = oldName;
                        break;
                    }
                }
            }
            table->updateContent();
            table->repaint();
            table->showWarning ("Rename failed", "Couldn't rename file");
        });
    });
}

// Outside an edit, the label lets clicks through so that the row beneath handles selection and
// double clicks. While the editor is open the label takes them itself, and editorHidden switches
// back.
void MachineFileTableListComponent::editorShown (juce::Label* label, juce::TextEditor&)
{
    label->setInterceptsMouseClicks (true, true);
}

void MachineFileTableListComponent::editorHidden (juce::Label* label, juce::TextEditor& editor)
{
    label->setInterceptsMouseClicks (false, true);
    takeFocusBackFromClosingEditor (*this, editor);
}

void MachineFileTableListComponent::deleteKeyPressed (int)
{
    const auto chosenRows = getSelectedRows();
    const int numSelected = chosenRows.size();
    if (numSelected == 0)
        return;

    // The entries are copied before the question is asked, since a listing may replace the rows
    // while the box is open. Rows that no longer exist are left out.
    std::vector<FileListingEntry> chosen;
    for (int i = 0; i < numSelected; ++i)
    {
        FileListingEntry entry;
        if (copyRow (chosenRows[i], entry))
            chosen.push_back (entry);
    }
    if (chosen.empty())
        return;

    const bool anyFolder = std::any_of (chosen.begin(), chosen.end(), [] (const auto& e) { return e.isDirectory; });
    // A single folder among the selected rows is enough for the folder warning, because its
    // contents go with it.
    const auto message = anyFolder ? "Are you sure you want to delete this directory and all files contained in it?"
        : numSelected > 1          ? "Are you sure you want to delete these files?"
                                   : "Are you sure you want to delete this file?";
    juce::Component::SafePointer<MachineFileTableListComponent> safeThis (this);
    const ModalPrompts::Question question { juce::MessageBoxIconType::QuestionIcon, "Remove files?", message, { "OK", "Cancel" } };
    // The table may be deleted while the box is open, so the pointer is tested before any member
    // is used again.
    if (ModalPrompts::ask (question) != 1 || safeThis == nullptr)
        return;

    const auto folder = ensureTrailingSlash (getPath());
    const auto machine = targetMachine();
    const bool direct = numSelected <= maxDirectDeletes;
    auto entries = std::make_shared<std::vector<FileListingEntry>> (std::move (chosen));
    // Folders always go through remove; files do so only in a large selection. A direct delete
    // reports its failure through a callback, which is passed to the message thread before it
    // shows a box.
    const auto request = [api = ferrinApi, entries, folder, machine, direct, safeThis] (size_t i) {
        auto entry = (*entries)[i];
        entry.location = folder;
        const auto place = locurlOf (machine, entry);
        if (entry.isDirectory || ! direct)
        {
            api->remove (place);
            return;
        }
        auto file = place;
        file.isDirectory = false;
        api->deleteFileNow (machine, file.toDeviceUrl(), [safeThis] {
            juce::MessageManager::callAsync ([safeThis] {
                if (auto* table = safeThis.getComponent())
                    table->showWarning ("Error removing file", "Couldn't remove file on device");
            });
        });
    };
    // The folder is listed again once every removal has been asked for, as it was after the loop.
    const auto refreshFolder = [cache = listingCache, type = fileSystemType, shown = getPath()] {
        if (type != noFileSystem)
            cache->requestRefresh (type, shown);
    };
    deselectAllRows();
    explorer->queueInOrder (entries->size(), request, refreshFolder);
}

// Ignores the rows passed in and describes the current selection. The result carries the machine
// and folder as well, which the receiving panel uses to tell a move from a copy.
juce::var MachineFileTableListComponent::getDragSourceDescription (const juce::SparseSet<int>&)
{
    std::vector<FileList::DeviceRow> dragged;
    for (int i = 0; i < getNumSelectedRows(); ++i)
    {
        FileListingEntry entry;
        if (copyRow (getSelectedRow (i), entry))
            dragged.push_back ({ entry.deviceIndex, entry.location, entry.name, entry.size, entry.hash, entry.isDirectory });
    }
    return FileList::describeDeviceRows (targetMachine(), getPath(), dragged);
}

void MachineFileTableListComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The listener also hears changes in nodes below the column, so both the node and the property
    // are checked.
    if (node != column || property != IDs::cwd)
        return;
    const int machine = column.getProperty (IDs::targetMachine, 1);
    const auto cwd = column.getProperty (IDs::cwd, juce::String()).toString();
    // When setPath itself wrote the property, the path already equals cwd and nothing happens.
    // Only a change from elsewhere opens another folder.
    if (machine != LocurlLocation::computer && cwd != getPath())
    {
        setPath (cwd);
        deselectAllRows();
    }
}

// Changes in the tree around the column may coincide with a changed selection, so this and the
// three handlers below compare the current one with this list again.
void MachineFileTableListComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    updateActiveList (lastSelectedFile->getCurrent());
}

void MachineFileTableListComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    updateActiveList (lastSelectedFile->getCurrent());
}

void MachineFileTableListComponent::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    updateActiveList (lastSelectedFile->getCurrent());
}

void MachineFileTableListComponent::valueTreeParentChanged (juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    updateActiveList (lastSelectedFile->getCurrent());
}

void MachineFileTableListComponent::taskAdded (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    joinedTasks.join (task);
}

void MachineFileTableListComponent::statusChanged (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // After a finished move the chosen entries may have left the folder, and the selected row
    // numbers would then point at others.
    if (task->status.load() == FerrinTaskStatus::done && task->type == FerrinTaskType::move)
        deselectAllRows();
    // Repeated status changes are gathered into one redraw instead of causing one each.
    triggerAsyncUpdate();
}

// An item id must be neither 5, which would turn the item into a separator, nor 0, which
// performMenuItem reads as a closed menu.
juce::PopupMenu MachineFileTableListComponent::makeContextMenu()
{
    // Built from {id, text} pairs where 5 stands for a separator.
    static const std::vector<std::pair<int, const char*>> items {
        { refreshItem, "Refresh" }, { 5, "" }, { saveItem, "Save to Computer" }, { 5, "" }, { renameItem, "Rename" }, { 5, "" }, { deleteItem, "Delete" }, { 5, "" }, { createFolderItem, "Create Folder" }
    };
    juce::PopupMenu menu;
    for (const auto& [id, text] : items)
    {
        if (id == 5)
            menu.addSeparator();
        else
            menu.addItem (id, text);
    }
    return menu;
}

// Only the rename uses the given row. Save and delete go by the table's selection, which may hold
// several rows.
void MachineFileTableListComponent::performMenuItem (int itemId, int row)
{
    switch (itemId)
    {
        case 0: break;
        case refreshItem: explorer->refresh(); break;
        case saveItem: saveToComputer(); break;
        case renameItem: (void) startRename (row); break; // the row's menu: its cell is on screen
        case deleteItem:
        {
            const int last = getLastRowSelected();
            deleteKeyPressed (isRowSelected (last) ? last : -1);
            break;
        }
        case createFolderItem: explorer->createFolder(); break;
        default: ferrin::log::error ("Unknown option."); break;
    }
}

void MachineFileTableListComponent::showContextMenu (int row, const juce::PopupMenu::Options& options)
{
    // The menu is modal, and the table may be gone when it closes; the choice is then dropped.
    juce::Component::SafePointer<MachineFileTableListComponent> safeThis (this);
    const auto chosen = ModalPrompts::showMenu (makeContextMenu(), options);
    if (safeThis != nullptr)
        performMenuItem (chosen, row);
}

void MachineFileTableListComponent::saveToComputer()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    juce::Component::SafePointer<MachineFileTableListComponent> safeThis (this);
    const auto chosen = ModalPrompts::chooseFiles ({ ModalPrompts::FileChoice::Kind::folder, "Save in folder", saveFolder, {} });
    if (chosen.isEmpty() || safeThis == nullptr)
        return;
    // Kept for the next save, which then starts in this folder. A cancelled dialog returns above
    // and leaves the previous one in place.
    saveFolder = chosen.getFirst();

    const auto machine = targetMachine();
    auto entries = std::make_shared<std::vector<FileListingEntry>>();
    for (int i = 0; i < getNumSelectedRows(); ++i)
    {
        FileListingEntry entry;
        if (copyRow (getSelectedRow (i), entry))
            entries->push_back (std::move (entry));
    }
    // Entries, machine and folder are captured by value, so the queued copies depend neither on
    // the selection nor on a folder chosen later.
    explorer->queueInOrder (entries->size(), [api = ferrinApi, entries, machine, folder = saveFolder.getFullPathName()] (size_t i) {
        const auto& entry = (*entries)[i];
        api->copy (locurlOf (machine, entry), { LocurlLocation::computer, folder, entry.location });
    });
}
