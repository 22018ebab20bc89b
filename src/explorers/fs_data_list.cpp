/*
 * Shows the slots listed under one device data path and turns menu, key and label actions into
 * calls on the job interface. Listings come from the cache through setPath or dataListingChanged,
 * are stored in rows together with rowsPath, and reach the screen once updateContent has made the
 * list box ask again for its cells. Painting reads the rows even when they are stale, while
 * actions resolve them through getEntry or slotPath, which refuse rows whose rowsPath differs from
 * path. rowsMutex guards both fields and is not recursive, so it has to be released before any
 * list box call that can come back into getNumRows or shownEntry. Finished jobs close the circle:
 * statusChanged asks for a new listing when a job touched the shown path.
 */
#include "explorers/fs_data_list.h"

#include <algorithm>

#include "base/log.h"
#include "base/thread_checks.h"
#include "base/visible_name.h"
#include "explorers/supported_file_extensions.h"
#include "explorers/table_small_label_factory.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "ui/context_menu_keys.h"
#include "ui/first_focus.h"
#include "ui/focus_return.h"
#include "ui/hue_palette.h"
#include "ui/modal_prompts.h"
#include "ui/typeface_names.h"
#include "ui/widgets/table_small_label.h"

namespace
{
constexpr int ownHue = 2;
constexpr int sampleHeaderBytes = 64;
} // namespace

// The listeners are registered at the very end, when the columns and fields that their callbacks
// use are in place.
FsDataList::FsDataList (FerrinApiIfc& apiToUse, juce::ValueTree devices, const std::string& initialPath, int kind,
                        ListingCache& cache, SlotClipboard& sharedClipboard, int id, LastSelectedFile& selection)
    : juce::TableListBox ({}, this),
      dataKind (kind),
      lastFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)),
      api (apiToUse),
      devicesTree (std::move (devices)),
      path (initialPath),
      listingCache (cache),
      clipboard (sharedClipboard),
      listId (id),
      lastSelectedFile (selection),
      supportedExtensions (getSupportedFileExtensions())
{
    showMessage = ModalPrompts::showWarning;
    FirstFocus::mark (*this);

    auto& columns = getHeader();
    // The -1 leaves the width without an upper bound. Passing visible as the sole flag means the
    // user can't resize, drag or sort the columns, so widths change only from code, as resized()
    // does for the name column.
    columns.addColumn ("#", slotColumn, 40, 40, -1, juce::TableHeaderComponent::visible);
    columns.addColumn ("Name", nameColumn, 200, 50, -1, juce::TableHeaderComponent::visible);
    columns.addColumn ("Size", sizeColumn, 100, 50, -1, juce::TableHeaderComponent::visible);
    columns.addColumn ("Duration", durationColumn, 100, 50, -1, juce::TableHeaderComponent::visible);
    columns.addColumn ("Write Protected", protectedColumn, 120, 50, -1, juce::TableHeaderComponent::visible);
    // The header's own popup would let the user hide or show columns and so undo the choice made
    // by showSampleColumns.
    columns.setPopupMenuActive (false);
    showSampleColumns (dataKind == sampleKind);

    setName ("DataSlotTable");
    setComponentID ("DataSlotTable");
    setMultipleSelectionEnabled (true);
    setRowHeight (21);
    // The vertical step equals the row height of 21, so one step scrolls by one row; change the
    // two together.
    getViewport()->setSingleStepSizes (20, 21);
    setHeaderHeight (24);
    setOutlineThickness (0);

    listingCache.addListener (this);
    api.addListener (this);
    lastSelectedFile.addListener (this);
}

// Pending updates and subscriptions are dropped here, while the members still exist, so that no
// callback arrives during their destruction. A new listener registration in the constructor needs
// its removal here.
FsDataList::~FsDataList()
{
    cancelPendingUpdate();
    joinedTasks.leaveAll();
    lastSelectedFile.removeListener (this);
    api.removeListener (this);
    listingCache.removeListener (this);
}

//==============================================================================
void FsDataList::requestRefresh()
{
    // Nothing is returned here: the fresh listing arrives later through dataListingChanged.
    FERRIN_ASSERT_MESSAGE_THREAD();
    listingCache.requestRefresh (2, juce::String::fromUTF8 (path.c_str()));
}

// Works in two steps: rows from the cache are put up at once if there are any, and a refresh is
// requested in either case. Without a cached listing the old rows stay visible but count as stale,
// because path has already changed and rowsPath has not.
void FsDataList::setPath (const std::string& newPath)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (newPath != path)
    {
        // Row numbers of another data source or bank name other slots: a selection stays with its path.
        deselectAllRows();
        // This must run before path is overwritten, as the offset belongs to the path being left.
        // Leaving "/presets" scrolled down ten rows stores 210 pixels under it, and coming back
        // sets scrollToRestore to 210; a path not seen before gets 0 instead of inheriting its
        // predecessor's offset.
        scrollOfPath[path] = getViewport()->getViewPositionY();
        const auto left = scrollOfPath.find (newPath);
        scrollToRestore = left != scrollOfPath.end() ? left->second : 0;
    }
    path = newPath;
    const auto text = juce::String::fromUTF8 (path.c_str());
    if (listingCache.hasListing (2, text))
    {
        auto listing = listingCache.getDataListing (text);
        {
            // The rows and their path change under one lock, since rowsAreCurrent() would
            // otherwise judge new rows by the old path. The lock ends before updateContent, which
            // calls getNumRows and would deadlock on the same mutex.
            const std::lock_guard lock (rowsMutex);
            rows = std::move (listing);
            rowsPath = path;
        }
        updateContent();
        resized();
        restoreScroll();
        repaint();
    }
    requestRefresh();
}

// Callers run updateContent first: the viewport limits a position to the height of its content, so
// with the old, shorter content a deep offset would be cut off.
void FsDataList::restoreScroll()
{
    // Only over the path's own rows: the previous path's stay on screen until they come.
    {
        const std::lock_guard lock (rowsMutex);
        if (! scrollToRestore.has_value() || ! rowsAreCurrent())
            return;
    }
    auto* rowsView = getViewport();
    // Moving the view makes the list box refresh its visible rows, which lock rowsMutex again
    // through shownEntry, so the lock above is scoped to the check alone.
    rowsView->setViewPosition (rowsView->getViewPositionX(), *scrollToRestore);
    // The offset is used once. If it were kept, each later refresh of the same path would throw
    // the user back to it.
    scrollToRestore.reset();
}

void FsDataList::showSampleColumns (bool samples)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto& columns = getHeader();
    columns.setColumnVisible (sizeColumn, samples);
    columns.setColumnVisible (durationColumn, samples);
    columns.setColumnVisible (protectedColumn, ! samples);
    // Swapping columns changes the width that is left for the name, which resized() works out
    // anew.
    resized();
}

// Gives the name column what the other visible columns leave, between 100 and 200 pixels. In a
// sample table the others take 40 + 100 + 100 = 240; with a 10 pixel scroll bar, a width of 500
// leaves 250 and the name gets 200, a width of 400 leaves 150 and it gets 150, and a width of 300
// leaves 50 but it keeps 100.
void FsDataList::resized()
{
    juce::TableListBox::resized();

    auto& columns = getHeader();
    auto others = 0;
    for (int i = 0; i < columns.getNumColumns (true); ++i)
        if (const auto id = columns.getColumnIdOfIndex (i, true); id != nameColumn)
            others += columns.getColumnWidth (id);
    // Room for a vertical scroll bar is kept, as one comes with a longer listing.
    const auto room = getWidth() - getViewport()->getScrollBarThickness() - others;
    const auto nameWidth = juce::jlimit (readableNameWidth, 200, room);
    if (columns.getColumnWidth (nameColumn) != nameWidth)
        columns.setColumnWidth (nameColumn, nameWidth);
}

void FsDataList::dataListingChanged (const juce::String& listedPath, const std::vector<DataListingEntry>& listing)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The cache also reports listings of other paths, and a late answer for a path the user has
    // left must not replace the rows shown.
    if (listedPath.toStdString() != path)
        return;
    // A new listing of the shown path may order its rows differently: the chosen entries are
    // followed by name and slot, so the rows selected are still the ones the user chose. Rows
    // chosen among the previous path's, still shown, choose nothing here.
    const bool hadSelection = getNumSelectedRows() > 0;
    std::vector<std::pair<juce::String, int>> chosen;
    juce::SparseSet<int> chosenRows;
    {
        // The old names and slots have to be read before rows is overwritten, and the new row
        // numbers found after it. If "kick" in slot 3 was selected at row 2 and is now at row 5,
        // row 5 goes into chosenRows; an entry whose name or slot no longer matches drops out of
        // the selection.
        const std::lock_guard lock (rowsMutex);
        if (rowsAreCurrent())
            for (const auto row : selectedRowsAscending())
                if (juce::isPositiveAndBelow (row, (int) rows.size()))
                    chosen.emplace_back (rows[(size_t) row].name, rows[(size_t) row].slot);
        rows = listing;
        rowsPath = path;
        for (int row = 0; row < (int) rows.size(); ++row)
            if (std::find (chosen.begin(), chosen.end(), std::pair { rows[(size_t) row].name, rows[(size_t) row].slot }) != chosen.end())
                chosenRows.addRange ({ row, row + 1 });
    }
    if (hadSelection)
    {
        // The list box cuts a selection down to the row count it last learned, so it has to learn
        // the new count before the rows are selected. With no match, chosenRows is empty and the
        // selection is cleared.
        updateContent();
        setSelectedRows (chosenRows, juce::sendNotification);
    }
    // Several listings in quick succession are merged into one repaint by the async update.
    triggerAsyncUpdate();
}

void FsDataList::handleAsyncUpdate()
{
    updateContent();
    restoreScroll();
    repaint();
}

//==============================================================================
std::optional<DataListingEntry> FsDataList::shownEntry (int row)
{
    // Returns a copy, because a reference into rows could dangle as soon as the lock is released
    // and a new listing moves in.
    const std::lock_guard lock (rowsMutex);
    if (row < 0 || row >= (int) rows.size())
        return std::nullopt;
    return rows[(size_t) row];
}

// The gate for actions: unlike shownEntry it gives nothing while the rows still belong to another
// path, so a click on a stale row can't reach a slot of the new one.
std::optional<DataListingEntry> FsDataList::getEntry (int row)
{
    const std::lock_guard lock (rowsMutex);
    if (! rowsAreCurrent() || row < 0 || row >= (int) rows.size())
        return std::nullopt;
    return rows[(size_t) row];
}

std::optional<std::string> FsDataList::slotPath (int row)
{
    const auto entry = getEntry (row);
    if (! entry || entry->isDirectory)
        return std::nullopt;
    // The number comes from the entry, not from the row: if row 4 of "/samples" lists slot 12, the
    // result is "/samples/12".
    return slotPathOf (entry->slot);
}

int FsDataList::getNumRows()
{
    // Stale rows are counted too, as they are still painted. A row number below this count may
    // therefore still have no slotPath.
    const std::lock_guard lock (rowsMutex);
    return (int) rows.size();
}

bool FsDataList::findFreeSlot (int& row)
{
    const std::lock_guard lock (rowsMutex);
    return findFreeSlotInRows (row);
}

// Searches forward from row, including row itself, and doesn't wrap round. With row 4 in use, row
// 5 write protected and row 6 writable and empty, a start at 4 ends at 6. When nothing is found,
// row is left at the row count, so a further call with it fails at the first check without
// logging.
bool FsDataList::findFreeSlotInRows (int& row)
{
    const auto count = (int) rows.size();
    if (row < 0 || row >= count)
        return false;
    if (! rowsAreCurrent())
    {
        ferrin::log::error ("Could not find entry for row: {}", row);
        return false;
    }
    if (rows[(size_t) row].isDirectory)
    {
        ferrin::log::error ("Invalid file list.");
        return false;
    }
    for (; row < count; ++row)
    {
        const auto& entry = rows[(size_t) row];
        if (entry.writable && ! entry.inUse && ! entry.isDirectory)
            return true;
    }
    ferrin::log::error ("Insert index out of range.");
    return false;
}

Locurl FsDataList::slotLocation (const std::string& slotPathText, const juce::String& name) const
{
    return Locurl (deviceIndex, juce::String::fromUTF8 (slotPathText.c_str()), name, false, 0);
}

std::vector<int> FsDataList::selectedRowsAscending() const
{
    std::vector<int> result;
    const auto picked = getSelectedRows();
    for (int i = 0; i < picked.size(); ++i)
        result.push_back (picked[i]);
    return result; // SparseSet keeps its values in ascending order
}

bool FsDataList::acceptsSlotsFrom (const std::string& sourcePath) const
{
    return dataRootOf (sourcePath) == dataRootOf (path);
}

juce::String FsDataList::durationText (juce::uint32 size)
{
    // Shorter than the header: no sample frames (unsigned arithmetic would wrap to hours).
    const auto frames = size > (juce::uint32) sampleHeaderBytes ? (size - (juce::uint32) sampleHeaderBytes) >> 1 : 0u;
    return juce::String ((double) frames / 48000.0, 2) + " sec";
}

//==============================================================================
juce::Colour FsDataList::brightColour()
{
    return juce::Colour (huePaletteFor (*this, hue).bright);
}

void FsDataList::paintRowBackground (juce::Graphics& g, int row, int, int, bool picked)
{
    // The row under a drag is lit like a selected one; dropRow is -1 until a drop row is set,
    // which matches no row.
    if (picked || row == dropRow)
        g.fillAll (findColour (juce::DirectoryContentsDisplayComponent::highlightColourId));
    else
        g.fillAll (juce::Colour (row % 2 == 0 ? 0xff222222 : 0xff1e1e1e));
}

void FsDataList::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // The row's background already carries the highlight; the colour is see-through, so filling
    // it again here would make these cells darker than the name cell and the rest of the row.
    const auto entry = shownEntry (row);
    if (! entry || entry->isDirectory)
        return;

    g.setColour (brightColour());
    const auto size = (juce::uint32) entry->size;
    switch (columnId)
    {
        case slotColumn:
            g.drawText (juce::String (entry->slot), 4, 0, width - 4, height, juce::Justification::centredLeft, true);
            break;
        case nameColumn:
            g.drawText (visibleName (entry->name), 0, 0, width, height, juce::Justification::centredLeft, true);
            break;
        case sizeColumn:
            g.drawFittedText (juce::File::descriptionOfSizeInBytes ((juce::int64) size), 0, 0, width, height,
                              juce::Justification::centredLeft, 1, 1.0f);
            break;
        case durationColumn:
            // An empty slot keeps this cell blank instead of showing a duration of zero.
            if (entry->inUse)
                g.drawFittedText (durationText (size), 0, 0, width, height, juce::Justification::centredLeft, 1, 1.0f);
            break;
        case protectedColumn:
            if (! entry->writable)
                g.drawText ("Write Protected", 0, 0, width, height, juce::Justification::centredLeft, true);
            break;
        default:
            break;
    }
}

// The list box hands over its old cell component and takes ownership of the one returned, so an
// existing component that is not returned has to be deleted here. Cells of other columns, and rows
// without an entry, get no component and are left to paintCell.
juce::Component* FsDataList::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    const auto entry = columnId == nameColumn ? shownEntry (row) : std::nullopt;
    if (! entry)
    {
        delete existing;
        return nullptr;
    }

    auto* label = dynamic_cast<TableSmallLabel*> (existing);
    if (label == nullptr)
    {
        delete existing;
        label = makeTableSmallLabel().release();
        // Listener and colours are set once, at creation, because the label is reused on later
        // calls; adding them outside this branch would repeat the work on each refresh.
        label->addListener (this);
        label->setHue (ownHue);
        label->setColour (0x200110e, juce::Colour (huePaletteFor (*this, ownHue).bright));
    }

    // A reused label may have stood for another entry, so its row, name and directory state are
    // renewed on each call. labelTextChanged relies on the row given here.
    label->showEntry (row, entry->name, entry->isDirectory);
    return label;
}

void FsDataList::paintOverChildren (juce::Graphics& g)
{
    if (holdsSelection)
    {
        // The line sits 20 pixels down, or at the bottom edge when the table is lower than that: a
        // height of 12 puts it at 12.
        const auto y = (float) juce::jmax (0, juce::jmin (20, getHeight()));
        g.setColour (brightColour());
        g.drawLine (4.0f, y, (float) (getWidth() - 4), y, 1.0f);
    }

    if (fileDragOver && ! filesAcceptable && devicesTree.getChildWithName (IDs::DEVICE).isValid())
    {
        const auto area = getLocalBounds();
        g.setColour (juce::Colour (0xff1e1e1e));
        g.fillRect (area);
        g.setColour (juce::Colour (0xfff0f0f0));
        g.setFont (juce::Font (TypefaceNames::text75, 14.0f, juce::Font::plain));
        g.drawFittedText ("File(s) not supported on this drop area", area, juce::Justification::centred, 10);
        // The red is drawn last and has an alpha of 0x66, about 40 percent, so it tints the
        // message and its background without hiding them.
        g.setColour (juce::Colour (0x66d20000));
        g.fillRect (area);
    }
}

//==============================================================================
void FsDataList::selectedRowsChanged (int)
{
    // An emptied selection is not announced. lastSelectedFileChanged clears this table when
    // another list takes over, and announcing that would take the selection back from the other
    // list. Of the fields sent, listId is the one compared there.
    if (getNumSelectedRows() > 0)
        lastSelectedFile.setSelectedFile ({ "R", "Name", "Path", listId });
}

void FsDataList::lastSelectedFileChanged (const SelectedFileInfo& info)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    holdsSelection = info.listId == listId;
    if (! holdsSelection)
        deselectAllRows();
    repaint();
}

bool FsDataList::keyPressed (const juce::KeyPress& key)
{
    if (ContextMenuKeys::isMenuKeyPress (key))
    {
        showContextMenuByKey();
        return true;
    }
    if (key.getModifiers().isCommandDown())
    {
        // With the command key held, the text character can be a control code: Ctrl+C may arrive
        // as 3, which is below the space character, so the key code 'C' is used instead. Upper
        // case makes the cases independent of Shift and Caps Lock.
        switch (juce::CharacterFunctions::toUpperCase (key.getTextCharacter() >= ' ' ? key.getTextCharacter() : (juce::juce_wchar) key.getKeyCode()))
        {
            case 'A':
                // An empty table has nothing to select (the list box would mark a row that is not there).
                if (getNumRows() > 0)
                    selectRangeOfRows (0, getNumRows() - 1, true);
                return true;
            case 'C': copySelected(); return true;
            case 'D': deselectAllRows(); return true;
            case 'V': paste(); return true;
            case 'X': cutSelected(); return true;
            default: break;
        }
    }
    return juce::TableListBox::keyPressed (key);
}

//==============================================================================
juce::PopupMenu FsDataList::makeContextMenu()
{
    juce::PopupMenu menu;
    menu.addItem (refreshItem, "Refresh");

    const auto picked = selectedRowsAscending();
    const auto entry = getEntry (picked.empty() ? -1 : picked.front());
    if (! entry || entry->isDirectory)
        return menu;

    const auto device = devicesTree.getChildWithName (IDs::DEVICE);
    const bool occupied = entry->inUse;
    menu.addSeparator();
    // A device without the dataRename property counts as unable to rename.
    if ((bool) device.getProperty (IDs::dataRename, false) && occupied)
    {
        menu.addItem (renameItem, "Rename");
        menu.addSeparator();
    }
    if (entry->readable && occupied)
        menu.addItem (saveItem, "Save to Computer");
    if (entry->writable && ! occupied)
        menu.addItem (loadItem, "Load into slot");
    if (entry->writable && occupied)
    {
        menu.addSeparator();
        menu.addItem (deleteItem, "Delete");
    }
    menu.addSeparator();
    if (entry->readable && occupied)
        menu.addItem (copyItem, "Copy");
    if (entry->readable && entry->writable && occupied)
        menu.addItem (cutItem, "Cut");
    // Paste is shown greyed out while the clipboard is empty, whereas the other items are left out
    // when they don't apply.
    if (entry->writable && ! occupied)
        menu.addItem (pasteItem, "Paste", ! clipboard.isEmpty());
    return menu;
}

void FsDataList::cellClicked (int row, int, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showContextMenu (row);
}

bool FsDataList::keyStateChanged (bool isKeyDown)
{
    if (ContextMenuKeys::menuKeyWentDown (isKeyDown))
    {
        showContextMenuByKey();
        return true;
    }
    return juce::TableListBox::keyStateChanged (isKeyDown);
}

void FsDataList::showContextMenuByKey()
{
    const auto row = ContextMenuKeys::keyboardRow (*this);
    showContextMenu (row, ContextMenuKeys::menuOptionsAtRow (*this, row));
}

void FsDataList::showContextMenu (int clickedRow, const juce::PopupMenu::Options& options)
{
    // The table can be deleted while the menu is open, so no member may be touched after showMenu
    // returns until safeThis has been checked.
    juce::Component::SafePointer<FsDataList> safeThis (this);
    const auto chosen = ModalPrompts::showMenu (makeContextMenu(), options);
    if (safeThis != nullptr)
        performMenuItem (chosen, clickedRow);
}

// Rename works on the clicked row; the other slot actions take their rows from the selection,
// which need not contain clickedRow.
void FsDataList::performMenuItem (int itemId, int clickedRow)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    switch (itemId)
    {
        case refreshItem: requestRefresh(); break;
        case renameItem:
            // A row scrolled out of view has no cell component, in which case nothing happens.
            if (auto* label = dynamic_cast<TableSmallLabel*> (getCellComponent (nameColumn, clickedRow)))
            {
                label->setHue (ownHue);
                label->row = clickedRow;
                label->showEditor();
            }
            break;
        case saveItem:
        {
            const auto chosen = ModalPrompts::chooseFiles ({ ModalPrompts::FileChoice::Kind::folder, "Save in folder", lastFolder, {} });
            if (chosen.isEmpty())
                break;
            lastFolder = chosen.getFirst();
            const auto picked = selectedRowsAscending();
            for (const auto row : picked)
            {
                // The rows come in ascending order, so once one lies past the end of the listing
                // the remaining ones do too.
                if (row >= getNumRows())
                    break;
                const auto slot = slotPath (row);
                if (! slot)
                {
                    ferrin::log::error ("Could not create path from: {}", row);
                    break;
                }
                // The job names are seen from the other side: upload takes a slot to the computer,
                // and download, used for loading below, takes a file into a slot.
                api.upload (deviceIndex, *slot, lastFolder.getFullPathName().toStdString(), picked.size() > 1);
            }
            break;
        }
        case loadItem:
        {
            const auto chosen = ModalPrompts::chooseFiles ({ ModalPrompts::FileChoice::Kind::openFile, "Load", lastFolder, {} });
            if (chosen.isEmpty())
                break;
            lastFolder = chosen.getFirst();
            const auto picked = selectedRowsAscending();
            // One file goes into one slot, so just the first selected row counts. With no
            // selection, -1 gives no slot path and ends in the log line.
            const auto row = picked.empty() ? -1 : picked.front();
            if (const auto slot = slotPath (row))
                api.download (deviceIndex, *slot, lastFolder.getFullPathName().toStdString());
            else
                ferrin::log::error ("Faulty path some how. {}, {}", row, path);
            break;
        }
        case deleteItem: deleteKeyPressed (getLastRowSelected()); break;
        case copyItem: copySelected(); break;
        case cutItem: cutSelected(); break;
        case pasteItem: paste(); break;
        default: break;
    }
}

//==============================================================================
void FsDataList::copyOrCut (std::vector<std::string>& target)
{
    clipboard.copied.clear();
    clipboard.cut.clear();
    for (const auto row : selectedRowsAscending())
        if (const auto slot = slotPath (row))
            target.push_back (*slot);
}

void FsDataList::copySelected()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    copyOrCut (clipboard.copied);
}

void FsDataList::cutSelected()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    copyOrCut (clipboard.cut);
}

void FsDataList::paste()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (clipboard.isEmpty())
        return;

    const bool copying = ! clipboard.copied.empty();
    const auto sources = copying ? clipboard.copied : clipboard.cut;
    // Checking the first source is enough for what copyOrCut stored, as it takes its slots from a
    // single table's path.
    if (! acceptsSlotsFrom (sources.front()))
    {
        ferrin::log::error ("Cannot paste {} into {}: slots stay within one kind of data.", sources.front(), path);
        return;
    }

    const auto picked = selectedRowsAscending();
    // Without a selection the search for free slots starts at the top.
    int row = picked.empty() ? 0 : picked.front();
    for (const auto& source : sources)
    {
        // Slots are looked up in the rows, which don't change while the jobs are being queued. If
        // rows 2, 5 and 6 are free and row 2 is selected, three sources go to 2, 5 and 6. Once the
        // end is reached, row stays there and each remaining source is logged as not placed.
        if (! findFreeSlot (row))
        {
            ferrin::log::error ("Could not find empty slot to insert {} into.", source);
            continue;
        }
        const auto destination = slotPath (row);
        if (! destination)
        {
            ferrin::log::error ("Could not create path from: {}", row);
            continue;
        }
        if (copying)
            api.copyData (slotLocation (source), slotLocation (*destination));
        else
            api.moveData (slotLocation (source), slotLocation (*destination));
        // The slot just used still looks free in the rows until a new listing comes, so without
        // this step the next source would be sent to the same slot.
        ++row;
    }

    // Cut slots have moved: a second paste would move whatever has since been put into their slots.
    if (! copying)
        clipboard.cut.clear();
}

// The row passed in is ignored: deletion covers the whole selection, whether it was started by the
// key or from the menu.
void FsDataList::deleteKeyPressed (int)
{
    const auto picked = selectedRowsAscending();
    // Rows of another path than the one shown (or none at all): nothing the user saw would go.
    if (std::none_of (picked.begin(), picked.end(), [this] (int row) { return slotPath (row).has_value(); }))
        return;

    const auto message = picked.size() > 1 ? "Are you sure you want to delete these entries?" : "Are you sure you want to delete this entry?";
    juce::Component::SafePointer<FsDataList> safeThis (this);
    const auto answer = ModalPrompts::ask ({ juce::MessageBoxIconType::NoIcon, "Remove entries?", message, { "OK", "Cancel" } });
    // The table may have been deleted while the prompt was open, so safeThis is tested before any
    // member is used. Any answer other than 1 leaves the slots as they are.
    if (safeThis == nullptr || answer != 1)
        return;

    for (const auto row : picked)
    {
        // Directories have no slot path and are logged instead of cleared.
        if (const auto slot = slotPath (row))
            api.clearData (slotLocation (*slot));
        else
            ferrin::log::error ("Could not construct path: {}, {}", row, path);
    }
}

//==============================================================================
void FsDataList::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    takeFocusBackFromClosingEditor (*this, editor);
}

// Shows the new name at once and puts the old one back if the device reports a failure. An edit on
// a row that has become stale, or on a directory, is dropped before anything is sent.
void FsDataList::labelTextChanged (juce::Label* changed)
{
    auto* label = dynamic_cast<TableSmallLabel*> (changed);
    if (label == nullptr)
        return;
    const auto row = label->row;
    const auto entry = getEntry (row);
    if (! entry || entry->isDirectory)
        return;

    const auto newName = label->getText().trim();
    if (newName.isEmpty())
    {
        // The old name returns without a notification, which would otherwise call this method
        // again.
        label->setText (entry->name, juce::dontSendNotification);
        return;
    }

    {
        // The index was checked by getEntry, and rows is replaced on this same thread, so it still
        // fits. The scope ends before updateContent, which takes the lock itself.
        const std::lock_guard lock (rowsMutex);
        rows[(size_t) row].name = newName;
    }
    updateContent();
    repaint();

    // The failure may arrive on another thread and after a refresh has reordered the rows: it names
    // the slot, not the row.
    const auto renamedPath = path;
    // Slot, path and old name are copied because the callback can run long after this call and its
    // entry are gone.
    const auto slot = entry->slot;
    const auto oldName = entry->name;
    juce::Component::SafePointer<FsDataList> safeThis (this);
    api.renameData (slotLocation (slotPathOf (slot), newName), [safeThis, renamedPath, slot, oldName] {
        // The hop to the message thread comes before safeThis is read, since the table lives and
        // dies there and could otherwise vanish between the check and its use.
        juce::MessageManager::callAsync ([safeThis, renamedPath, slot, oldName] {
            auto* self = safeThis.getComponent();
            if (self == nullptr)
                return;
            {
                const std::lock_guard lock (self->rowsMutex);
                // Slot numbers repeat between paths: if the user has moved from "/presets" to
                // "/projects", slot 7 there is a different item and must keep its name. The user
                // is told of the failure in either case.
                if (self->rowsPath == renamedPath)
                    for (auto& shown : self->rows)
                        if (shown.slot == slot && ! shown.isDirectory)
                        {
                            shown.name = oldName;
                            break;
                        }
            }
            self->updateContent();
            self->repaint();
            self->showMessage ("Rename failed", "Couldn't rename file");
        });
    });
}

//==============================================================================
void FsDataList::taskAdded (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Joining the task is what makes its status changes arrive in statusChanged; the destructor
    // leaves all joined tasks again.
    joinedTasks.join (task);
}

void FsDataList::statusChanged (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A job that writes to the computer leaves the device's slots as they were, and an unfinished
    // one has no final result to list yet.
    if (task->destination.location == LocurlLocation::computer || task->status.load() != FerrinTaskStatus::done)
        return;
    // With the separator: the table of bank "A" does not refresh for bank "AB".
    const auto shown = juce::String::fromUTF8 (path.c_str()) + "/";
    // The source counts as well as the destination, because a move out of this path empties a slot
    // here even when it ends in another bank.
    if (task->destination.getFullPath().startsWith (shown) || task->source.getFullPath().startsWith (shown))
        requestRefresh();
}
