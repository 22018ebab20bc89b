/*
 * Shows one folder of the computer as a table whose rows are read from a FolderListing whenever
 * they are painted, clicked or dragged. Changes of the listing arrive in changeListenerCallback(),
 * which clears the selection once a different folder has been scanned, takes over the new row
 * count and only then tries the selection request kept in the column node. Selections and double
 * clicks go out to the browser's listeners, folder actions to the explorer, and split and sum jobs
 * to the API. Jobs that concern this computer are joined when they are added, and their success
 * can make the explorer scan again.
 */
#include "explorers/computer_file_list_component.h"

#include <algorithm>

#include "base/file_name_kinds.h"
#include "base/thread_checks.h"
#include "device_api/audio_file_reader.h"
#include "explorers/file_list.h"
#include "explorers/table_small_label_factory.h"
#include "jobs/job_input_file.h"
#include "services/url_launcher.h"
#include "state/identifiers.h"
#include "ui/context_menu_keys.h"
#include "ui/embedded_typefaces.h"
#include "ui/first_focus.h"
#include "ui/hue_palette.h"
#include "ui/icon_glyphs.h"
#include "ui/modal_prompts.h"
#include "ui/unreadable_file_names.h"
#include "ui/widgets/table_small_label.h"

namespace
{

// A stream that keeps nothing: the writer test needs one but must never touch the tested file.
class DiscardingOutputStream : public juce::OutputStream
{
public:
    void flush() override {}
    // Reports success for every seek without moving the count, so a writer that goes back to
    // complete its header carries on. getPosition() therefore gives the total of bytes written,
    // not a place in the stream.
    bool setPosition (juce::int64) override { return true; }
    juce::int64 getPosition() override { return written; }
    bool write (const void*, size_t numBytes) override
    {
        written += (juce::int64) numBytes;
        return true;
    }

private:
    juce::int64 written = 0;
};
} // namespace

ComputerFileListComponent::ComputerFileListComponent (FolderListing& listingToShow, ComputerExplorerIfc* explorerToUse,
                                                      int selectionIdToUse, juce::ValueTree audioPreviewNode,
                                                      FerrinApiIfc& api, juce::ValueTree columnNode, LastSelectedFile& selection)
    : juce::TableListBox ({}, this),
      listing (listingToShow),
      explorer (explorerToUse),
      selectionId (selectionIdToUse),
      audioPreview (std::move (audioPreviewNode)),
      ferrinApi (api),
      column (std::move (columnNode)),
      lastSelectedFile (selection)
{
    openFolder = [] (const juce::File& folder) { return UrlLauncher::openFolder (folder); };
    showMessage = ModalPrompts::showWarning;
    FirstFocus::mark (*this);

    // Each registration from here to the end of the constructor has its counterpart in the
    // destructor; a new one needs both.
    listing.addChangeListener (this);
    ferrinApi.addListener (this);

    // Width, minimum and maximum follow the id, with -1 for no maximum. With the visible flag
    // alone the user can neither resize, drag nor sort the columns.
    auto& columns = getHeader();
    columns.addColumn ("Name", nameColumn, 300, 50, -1, juce::TableHeaderComponent::visible);
    columns.addColumn ("Size", sizeColumn, 80, 50, -1, juce::TableHeaderComponent::visible);
    columns.addColumn ("Channels", channelsColumn, 80, 50, -1, juce::TableHeaderComponent::visible);
    columns.addColumn ("Bit Rate", bitDepthColumn, 80, 50, -1, juce::TableHeaderComponent::visible);
    columns.addColumn ("Sample Rate", sampleRateColumn, 80, 50, 100, juce::TableHeaderComponent::visible);
    columns.setPopupMenuActive (false);

    setName ("Local Machine");
    setMultipleSelectionEnabled (true);
    setRowHeight (21);
    setHeaderHeight (24);
    setOutlineThickness (0);
    resized();

    column.addListener (this);
    lastSelectedFile.addListener (this);
    // Without registered formats isMultichannelAudioFile() would find none for any extension, and
    // the split and sum items would not be offered.
    formatManager.registerBasicFormats();
}

ComputerFileListComponent::~ComputerFileListComponent()
{
    // A task may outlive the table: it must not call back into freed memory.
    joinedTasks.leaveAll();
    // The shared selection, the API and the listing are held by reference, so they must still
    // exist here; unregistering keeps them from calling a destroyed table.
    lastSelectedFile.removeListener (this);
    column.removeListener (this);
    ferrinApi.removeListener (this);
    listing.removeChangeListener (this);
}

void ComputerFileListComponent::paintOverChildren (juce::Graphics& g)
{
    // Stands in for the list box's own outline, which the constructor sets to 0, and is drawn last
    // so that rows and header do not cover it.
    g.setColour (juce::Colour (0xff646464));
    g.drawRect (getLocalBounds(), 1);

    if (holdsSelection)
    {
        g.setColour (juce::Colour (huePaletteFor (*this, hue).bright));
        // In a table 300 wide and 400 high the line runs from x 5 to x 295 at y 21, inside the 24
        // pixel header. The clamps keep the coordinates from going negative in a table that has no
        // size yet.
        const auto y = (float) (std::max (std::min (getHeight(), 20), 0) + 1);
        g.drawLine (5.0f, y, (float) (std::max (getWidth() - 10, 0) + 5), y, 1.0f);
    }
}

bool ComputerFileListComponent::keyPressed (const juce::KeyPress& key)
{
    if (ContextMenuKeys::isMenuKeyPress (key))
    {
        showContextMenuByKey();
        return true;
    }
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        // Left and right reduce a multiple selection to its first row. The file is fetched before
        // deselecting, because afterwards index 0 no longer names a selected row.
        const auto first = getSelectedFile (0);
        deselectAllFiles();
        setSelectedFile (first);
        return true;
    }
    // Has to come before the base class, which acts on the up key whatever the modifiers and would
    // move the selection instead.
    if (code == juce::KeyPress::upKey && key.getModifiers().isCtrlDown())
    {
        explorer->goUp();
        return true;
    }
    return juce::TableListBox::keyPressed (key);
}

// The live count of the listing, which can be ahead of the count the list box took over at its
// last updateContent(); shownRowCount keeps the latter.
int ComputerFileListComponent::getNumRows()
{
    return listing.getNumFiles();
}

void ComputerFileListComponent::paintRowBackground (juce::Graphics& g, int, int, int, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (findColour (juce::DirectoryContentsDisplayComponent::highlightColourId));
}

// Gives the text of one audio column, or an empty string for a refused file and for one that no
// reader opens, which paintCell() leaves blank. The reader lives only for this call, so nothing
// keeps the file open between paints.
juce::String ComputerFileListComponent::cellAudioText (const juce::File& file, int columnId)
{
    // Only a regular file is opened: opening a FIFO named like audio would stop the window for good.
    if (whyInputFileIsRefused (file).isNotEmpty())
        return {};
    const auto reader = createAudioFileReader (formatManager, file);
    if (reader == nullptr)
        return {};
    if (columnId == channelsColumn)
        return juce::String ((int) reader->numChannels);
    // The column is titled "Bit Rate", but its value is the sample width: a 24-bit file shows 24.
    if (columnId == bitDepthColumn)
        return juce::String ((int) reader->bitsPerSample);
    return juce::String (reader->sampleRate);
}

void ComputerFileListComponent::paintCell (juce::Graphics& g, int row, int columnId, int w, int h, bool)
{
    FolderListing::FileInfo info;
    // The listing can change between the last updateContent() and this paint, so a row the list
    // box still knows may have no entry any more.
    if (! listing.getFileInfo (row, info))
        return;

    g.setColour (findColour (juce::DirectoryContentsDisplayComponent::textColourId));
    const auto iconHeight = (float) (h - 6);

    switch (columnId)
    {
        // Only the icon is painted here; the name itself is the label that
        // refreshComponentForCell() lays over the cell. At the row height of 21 the icon font is
        // 15 high.
        case nameColumn:
            g.setColour (findColour (0x20206200));
            if (info.isDirectory)
            {
                g.setFont (getIconFontAwesome (iconHeight));
                g.drawText (juce::String::charToString (IconGlyphs::folderOutline), 7, 4, w - 4, h - 4, juce::Justification::topLeft, true);
            }
            else if (ferrin::file_kinds::isZipArchive (info.filename))
            {
                g.setFont (getIconFontAwesome (iconHeight));
                g.drawText (juce::String::charToString (IconGlyphs::fileArchive), 8, 2, w - 4, h - 4, juce::Justification::centredLeft, false);
            }
            else
            {
                g.setFont (getIconFontNorvane (iconHeight));
                g.drawText (juce::String::charToString (IconGlyphs::file), 7, 7, w - 4, h - 8, juce::Justification::centredLeft, true);
            }
            break;

        case sizeColumn:
            if (! info.isDirectory)
            {
                g.setFont (12.0f);
                g.drawText (juce::File::descriptionOfSizeInBytes (info.fileSize), 0, 0, w, h, juce::Justification::centredLeft, true);
            }
            break;

        case channelsColumn:
        case bitDepthColumn:
        case sampleRateColumn:
            // An entry whose name cannot be represented has no juce::File to open, so its audio
            // columns stay blank while its size is still shown.
            if (! info.isDirectory && info.isRepresentable())
            {
                const auto text = cellAudioText (listing.getFile (row), columnId);
                if (text.isNotEmpty())
                {
                    g.setFont (14.0f);
                    g.drawText (text, 0, 0, w, h, juce::Justification::centredLeft, true);
                }
            }
            break;

        default:
            break;
    }
}

// The table hands over the cell's present component and takes back the one to use: whatever is not
// returned must be deleted here. Only the name column has a component, and an existing label is
// reused.
juce::Component* ComputerFileListComponent::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    if (columnId != nameColumn)
    {
        delete existing;
        return nullptr;
    }

    FolderListing::FileInfo info;
    if (! listing.getFileInfo (row, info))
    {
        delete existing;
        return nullptr;
    }

    auto* label = dynamic_cast<TableSmallLabel*> (existing);
    if (label == nullptr)
    {
        delete existing;
        label = makeTableSmallLabel().release();
        label->addListener (this);
        label->setHue (hue);
    }

    // Set on every call and not just for a new label, because the table recycles components: while
    // scrolling, the label of row 3 may come back for row 30.
    label->setColour (0x200110e, findColour (juce::DirectoryContentsDisplayComponent::textColourId));
    label->showEntry (row, info.filename, info.isDirectory);
    return label;
}

void ComputerFileListComponent::cellClicked (int, int, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showContextMenu();
    repaint();
}

void ComputerFileListComponent::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    sendDoubleClickMessage (listing.getFile (row));
}

void ComputerFileListComponent::backgroundClicked (const juce::MouseEvent& event)
{
    // A right click beside the rows keeps the selection, so the menu can still act on it; any
    // other click there clears it.
    if (event.mods.isRightButtonDown())
        showContextMenu();
    else
        deselectAllFiles();
}

// Takes rows with unrepresentable names out of the selection before anyone hears of it. If rows 2,
// 5 and 7 are selected and 5 is such a row, the listeners are called once and find 2 and 7, and
// the message about 5 follows.
void ComputerFileListComponent::selectedRowsChanged (int)
{
    // Deselecting a refused row calls back here: only the outer call goes on.
    if (refusingSelection)
        return;

    juce::StringArray refused;
    juce::Array<int> refusedRows;
    // Rows are only collected during the visit and deselected after it, so the list box is not
    // changed from inside the listing's callback.
    listing.visitRows (getSelectedRows(), [&] (int row, const FolderListing::FileInfo& entry) {
        if (! entry.isRepresentable())
        {
            refused.add (entry.filename);
            refusedRows.add (row);
        }
    });
    // Holds until the method returns, so also while the listeners and the message run: a selection
    // change made from there sends no message of its own.
    const juce::ScopedValueSetter<bool> refusing (refusingSelection, true);
    for (const auto row : refusedRows)
        deselectRow (row);
    sendSelectionChangeMessage();

    if (! refused.isEmpty())
        UnreadableFileNames::refuse (refused, showMessage);
}

void ComputerFileListComponent::deleteKeyPressed (int)
{
    explorer->deleteSelectedFiles();
}

void ComputerFileListComponent::returnKeyPressed (int row)
{
    sendDoubleClickMessage (listing.getFile (row));
}

// Describes the current selection and not the rows passed in. Rows without a file are left out; if
// none remain, the void result keeps the list box from starting a drag.
juce::var ComputerFileListComponent::getDragSourceDescription (const juce::SparseSet<int>&)
{
    juce::Array<juce::File> files;
    for (int i = 0; i < getNumSelectedRows(); ++i)
        if (const auto file = listing.getFile (getSelectedRow (i)); file != juce::File())
            files.add (file);
    if (files.isEmpty())
        return {};
    return FileList::describeComputerFiles (juce::File::createFileWithoutCheckingPath (explorer->getCurrentPath()), files);
}

// JUCE's listener list links a stack iterator into the list for the length of a call; GCC takes that for
// a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void ComputerFileListComponent::sendSelectionChangeMessage()
{
    // A listener may delete this table, for instance by leaving the page; the checker then ends
    // the loop before the next listener is called.
    juce::Component::BailOutChecker checker (this);
    browserListeners.callChecked (checker, [] (juce::FileBrowserListener& l) { l.selectionChanged(); });
}

void ComputerFileListComponent::sendDoubleClickMessage (const juce::File& file)
{
    // A name that cannot be represented has no file.
    if (file == juce::File() || ! listing.getDirectory().exists())
        return;
    juce::Component::BailOutChecker checker (this);
    browserListeners.callChecked (checker, [&] (juce::FileBrowserListener& l) { l.fileDoubleClicked (file); });
}
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic pop
#endif

int ComputerFileListComponent::getNumSelectedFiles() const
{
    return getNumSelectedRows();
}

// The index counts within the selection, not the table: with rows 3 and 8 selected, index 1 gives
// the file of row 8.
juce::File ComputerFileListComponent::getSelectedFile (int index) const
{
    return listing.getFile (getSelectedRow (index));
}

void ComputerFileListComponent::deselectAllFiles()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    deselectAllRows();
}

void ComputerFileListComponent::scrollToTop()
{
    getVerticalScrollBar().setCurrentRangeStart (0);
}

// Replaces the whole selection by this one file; a file the listing does not hold leaves nothing
// selected. The list box must already know the row, so callers run updateContent() first when the
// listing may have grown.
void ComputerFileListComponent::setSelectedFile (const juce::File& file)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (int i = listing.getNumFiles(); --i >= 0;)
    {
        if (file == listing.getFile (i))
        {
            selectRow (i);
            return;
        }
    }
    deselectAllRows();
}

void ComputerFileListComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // While a scan is running the selection is left alone. A repeated scan of the same folder does
    // not clear it either, as lastDirectory already names that folder.
    if (source == &listing && ! listing.isStillLoading()
        && listing.getDirectory() != lastDirectory)
    {
        lastDirectory = listing.getDirectory();
        deselectAllRows();
    }

    // The row count first: the list box selects no row beyond the count it knows, so a file that
    // only a grown listing shows could not be selected before.
    updateContent();
    shownRowCount = getNumRows();

    if (source == &listing)
        selectRequestedFile();
}

// Reached from a listing change and from a change of the request itself, so it does not matter
// which comes first: a request set during a scan is turned away here and honoured at the change
// that completes it.
void ComputerFileListComponent::selectRequestedFile()
{
    // Only once this table has seen the folder's scan complete: that completion deselects every row,
    // and a request honoured before it would be spent on a selection wiped at once. Completion always
    // sends one more listing change.
    const auto request = column[IDs::computerSideSelectAfterRefresh].toString();
    if (! juce::File::isAbsolutePath (request) || listing.isStillLoading()
        || listing.getDirectory() != lastDirectory)
        return;
    const juce::File file (request);
    // A file that is not listed yet leaves the request in place for a later listing change.
    if (listing.contains (file))
    {
        // Cleared before selecting, so the request is used once. The write calls back into this
        // method at once through valueTreePropertyChanged(), where the cleared text is no absolute
        // path and ends the inner call.
        column.setProperty (IDs::computerSideSelectAfterRefresh, juce::String(), nullptr);
        // Needed when a property change led here, since then no listing change has just brought
        // the row count up to date.
        updateContent();
        shownRowCount = getNumRows();
        setSelectedFile (file);
    }
}

void ComputerFileListComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A ValueTree listener also hears of changes in child nodes, hence the test of the node as
    // well as the property.
    if (tree == column && property == IDs::computerSideSelectAfterRefresh)
        selectRequestedFile();
}

void ComputerFileListComponent::taskAdded (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Split and sum jobs are joined whatever their destination says, because finished() takes
    // their folder from the source.
    if (task->destination.location == LocurlLocation::computer || task->type == FerrinTaskType::splitChannels
        || task->type == FerrinTaskType::sumChannels)
    {
        joinedTasks.join (task);
    }
}

// Asks for a new scan only if a successful job could change what is shown: its file lies directly
// in the current folder, or below it in a subfolder that has no row yet.
void ComputerFileListComponent::finished (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (task->status.load() != FerrinTaskStatus::done)
        return;

    const auto current = juce::File::createFileWithoutCheckingPath (explorer->getCurrentPath());
    const auto& place = (task->type == FerrinTaskType::splitChannels || task->type == FerrinTaskType::sumChannels) ? task->source
                                                                                                                   : task->destination;
    const auto folder = computerFileFromPath (place.getFullPath()).getParentDirectory();

    if (folder == current)
    {
        explorer->refresh();
        return;
    }

    const auto currentPath = current.getFullPathName();
    // The text test is a quick first filter and not enough alone: "/music2" starts with "/music"
    // but is not inside it.
    if (folder.getFullPathName().startsWith (currentPath) && folder.isAChildOf (current))
    {
        // With "/music" shown and a result in "/music/kits/a", the relative path is "kits/a" and
        // its first part "kits". If "kits" already has a row, the table would look the same and no
        // scan is needed.
        const auto relative = folder.getRelativePathFrom (current);
        const auto first = relative.upToFirstOccurrenceOf (juce::File::getSeparatorString(), false, false);
        if (! explorer->containsFile (current.getChildFile (first)))
            explorer->refresh();
    }
}

// An id other than this table's means that another list holds the selection now, so the rows here
// are given up. The flag also decides whether paintOverChildren() draws the marker line.
void ComputerFileListComponent::lastSelectedFileChanged (const SelectedFileInfo& info)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    holdsSelection = info.listId == selectionId;
    if (! holdsSelection)
        deselectAllRows();
    repaint();
}

bool ComputerFileListComponent::isMultichannelAudioFile (const juce::File& file)
{
    auto* format = formatManager.findFormatForFileExtension (file.getFileExtension());
    // The refusal test comes before the file is opened, as in cellAudioText().
    if (format == nullptr || whyInputFileIsRefused (file).isNotEmpty())
        return false;

    const auto reader = createAudioFileReader (*format, file.createInputStream());
    if (reader == nullptr || reader->numChannels <= 1)
        return false;

    // JUCE 7 takes the stream only when it returns a writer.
    auto* output = new DiscardingOutputStream();
    // Asks for exactly the layout that was read, for example 2 channels of 24 bits at 44100 Hz; a
    // format that cannot write it returns no writer.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (output, reader->sampleRate, reader->numChannels,
                                                                              (int) reader->bitsPerSample, {}, 10));
    if (writer == nullptr)
        delete output;
    // The writer is destroyed on return and may still complete its header then, so the stream it
    // owns has to accept seeks and writes until the end.
    return writer != nullptr;
}

juce::PopupMenu ComputerFileListComponent::makeContextMenu()
{
    juce::PopupMenu menu;
    menu.addItem (deleteItem, "Delete");
    menu.addItem (createFolderItem, "Create Folder");
    menu.addItem (refreshItem, "Refresh");
    menu.addItem (revealItem, "Reveal in Explorer");

    // The first selected file alone decides about the two audio items, and it is opened each time
    // the menu is built.
    if (getNumSelectedFiles() > 0 && isMultichannelAudioFile (getSelectedFile (0)))
    {
        menu.addSeparator();
        menu.addItem (splitItem, "Split into mono samples");
        menu.addItem (sumItem, "Sum into mono sample");
    }
    return menu;
}

// Ids without a case do nothing, which covers the 0 of a menu closed without a choice. The
// selection is tested again here because it may have changed while the menu was open.
void ComputerFileListComponent::performMenuItem (int itemId)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    switch (itemId)
    {
        case deleteItem: explorer->deleteSelectedFiles(); break;
        case createFolderItem: explorer->createFolder(); break;
        case refreshItem: explorer->refresh(); break;
        case revealItem:
            if (getNumSelectedFiles() > 0)
            {
                const auto file = getSelectedFile (0);
                // A selected folder is opened itself, a selected file by way of the folder that
                // holds it.
                openFolder (file.isDirectory() ? file : file.getParentDirectory());
            }
            break;
        case splitItem:
            if (getNumSelectedFiles() > 0)
                ferrinApi.splitAudioChannels (Locurl::fromFile (getSelectedFile (0)));
            break;
        case sumItem:
            if (getNumSelectedFiles() > 0)
                ferrinApi.sumAudioChannels (Locurl::fromFile (getSelectedFile (0)));
            break;
        default: break;
    }
}

bool ComputerFileListComponent::keyStateChanged (bool isKeyDown)
{
    // A second way to the menu beside keyPressed(); returning true marks the key as used, so the
    // list box does not handle it too.
    if (ContextMenuKeys::menuKeyWentDown (isKeyDown))
    {
        showContextMenuByKey();
        return true;
    }
    return juce::TableListBox::keyStateChanged (isKeyDown);
}

void ComputerFileListComponent::showContextMenuByKey()
{
    showContextMenu (ContextMenuKeys::menuOptionsAtRow (*this, ContextMenuKeys::keyboardRow (*this)));
}

void ComputerFileListComponent::showContextMenu (const juce::PopupMenu::Options& options)
{
    // The table can be destroyed while the menu is open, so no member may be touched after
    // showMenu() until the pointer has been tested.
    juce::Component::SafePointer<ComputerFileListComponent> safeThis (this);
    const auto chosen = ModalPrompts::showMenu (makeContextMenu(), options);
    if (safeThis != nullptr)
        performMenuItem (chosen);
}
