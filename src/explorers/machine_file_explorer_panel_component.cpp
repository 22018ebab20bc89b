/*
 * Shows one device folder at a time: a path box and buttons above a table, with an item counter in
 * the header row. Changes of the column or of a device's connection lead through handleAsyncUpdate
 * to refresh, which asks the listing cache for the table's folder. The answer comes to
 * sampleListingChanged or rawListingChanged and is shown only if it matches the chosen file system
 * and the path box's text. Moves in the table reach the box through changeListenerCallback, picks
 * in the box reach the table through comboBoxChanged. Finished tasks ask for a new listing where
 * they touched the shown folder.
 */
#include "explorers/machine_file_explorer_panel_component.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/thread_checks.h"
#include "explorers/new_folder_dialog.h"
#include "explorers/refresh_button.h"
#include "explorers/supported_file_extensions.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "state/path_strings.h"
#include "ui/embedded_typefaces.h"
#include "ui/hue_palette.h"
#include "ui/icon_glyphs.h"
#include "ui/modal_prompts.h"
#include "ui/typeface_names.h"

namespace
{
constexpr juce::uint32 buttonBackground = 0xff1e1e1e;
constexpr juce::uint32 tableFrame = 0xff646464;

std::unique_ptr<FontButton> makeButton (juce::juce_wchar glyph, const juce::String& tooltip, const juce::String& id)
{
    auto button = std::make_unique<FontButton> (juce::String::charToString (glyph), [] (float h) { return getIconFontAwesome (h); });
    button->setTooltip (tooltip);
    button->setComponentID (id);
    button->setName (id);
    return button;
}

} // namespace

MachineFileExplorerPanelComponent::MachineFileExplorerPanelComponent (int listId, juce::ValueTree columnNode, juce::ValueTree devicesNode,
                                                                      FerrinApiIfc& api, ListingCache& cache, LastSelectedFile& selection,
                                                                      int cappedIntervalMs)
    : AsyncUpdaterWithCappedFrequency (cappedIntervalMs),
      column (std::move (columnNode)),
      devices (std::move (devicesNode)),
      ferrinApi (api),
      listingCache (cache)
{
    setName ("MachineFileExplorerPanel");
    setComponentID ("MachineFileExplorerPanel");
    showWarning = ModalPrompts::showWarning;
    dropOverlay.setText ("drop files here");
    dropOverlay.subText = "Including subfolders";

    table = std::make_unique<MachineFileTableListComponent> (*this, listId, column, ferrinApi, listingCache, selection);
    addAndMakeVisible (*table);
    table->addChangeListener (this);

    goUpButton = makeButton (IconGlyphs::arrowUp, "Go up to parent directory", "GoUp");
    createFolderButton = makeButton (IconGlyphs::plusSquare, "Create a folder", "CreateFolder");
    refreshButton = std::make_unique<RefreshButton> (listingCache);
    refreshButton->setComponentID ("Refresh");
    // A braced list in a range loop needs one element type, hence the casts to juce::Button*.
    for (auto* button : { static_cast<juce::Button*> (goUpButton.get()), static_cast<juce::Button*> (createFolderButton.get()), refreshButton.get() })
    {
        button->setColour (FontButton::backgroundColourId, juce::Colour (buttonBackground));
        button->setColour (FontButton::backgroundOnColourId, juce::Colour (buttonBackground));
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    itemCountLabel.setComponentID ("ItemCount");
    itemCountLabel.setJustificationType (juce::Justification::centredRight);
    itemCountLabel.setFont (juce::Font (TypefaceNames::text55, 10.0f, juce::Font::plain));
    // The label lies over the table's header row, so clicks must pass through to the headings
    // beneath.
    itemCountLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (itemCountLabel);

    addChildComponent (dropOverlay);

    column.addListener (this);
    devices.addListener (this);

    // Not earlier: rebuildPathBox ends in resized, which uses the table and the three buttons
    // without a null check.
    rebuildPathBox();
    // Told asynchronously, so that comboBoxChanged and its refresh run only after the constructor
    // has finished.
    pathBox->setText ("/", juce::sendNotificationAsync);

    listingCache.addListener (this);
    ferrinApi.addListener (this);
    supportedExtensions = getSupportedFileExtensions();
    updateItemCount();
}

MachineFileExplorerPanelComponent::~MachineFileExplorerPanelComponent()
{
    // A task may outlive the panel: it must not call back into freed memory.
    forgetTasks();
    ferrinApi.removeListener (this);
    listingCache.removeListener (this);
    devices.removeListener (this);
    column.removeListener (this);
    // The listeners above are off by now, so none of them can start the timer or an update again.
    stopTimer();
    cancelPendingUpdate();
    if (pathBox != nullptr)
        pathBox->removeListener (this);
    table->removeChangeListener (this);
}

void MachineFileExplorerPanelComponent::forgetTasks()
{
    joinedTasks.leaveAll();
}

void MachineFileExplorerPanelComponent::setTargetMachine (int deviceIndex)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (table->getDeviceIndex() == deviceIndex)
        return;
    // The former folder need not exist on the next device, so the table returns to the root first,
    // and the refresh below asks for that.
    table->setPath ("/");
    table->setDeviceIndex (deviceIndex);
    if (table->getFileSystemType() != MachineFileTableListComponent::noFileSystem)
        listingCache.requestRefresh (table->getFileSystemType(), table->getPath());
    triggerUpdate (true);
    repaint();
}

// 1 shows the sample side and 2 the raw side. Any other number, or a side the device does not
// offer, ends as 0, so that a later request for the same side gets past the first test and is
// tried afresh.
void MachineFileExplorerPanelComponent::setFileSystem (int newFileSystem)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (newFileSystem == fileSystem.load())
        return;
    if (devices.getNumChildren() == 0)
    {
        fileSystem = 0;
        return;
    }

    table->setPath ("/");
    const auto device = devices.getChild (0);
    const bool sampleSide = device.getProperty (IDs::fsReadDir, false);
    const bool rawSide = device.getProperty (IDs::fsRawReadDir, false);

    if (newFileSystem == 1 && sampleSide)
    {
        // Set before the refresh is requested: sampleListingChanged drops listings that come while
        // the number is not 1.
        fileSystem = 1;
        listingCache.requestRecursiveRefresh (MachineFileTableListComponent::sampleFileSystem);
        table->setFileSystemType (MachineFileTableListComponent::sampleFileSystem);
        // Shows what the cache already holds of the root until the refresh brings newer rows.
        table->setListing (listingCache.getSampleListing ("/"));
    }
    else if (newFileSystem == 2 && rawSide)
    {
        fileSystem = 2;
        listingCache.requestRecursiveRefresh (MachineFileTableListComponent::rawFileSystem);
        table->setFileSystemType (MachineFileTableListComponent::rawFileSystem);
        table->setListing (listingCache.getRawListing ("/"));
    }
    else
    {
        fileSystem = 0;
        table->setFileSystemType (MachineFileTableListComponent::noFileSystem);
        table->setListing ({});
    }
    updateItemCount();
    triggerUpdate (true);
    repaint();
}

void MachineFileExplorerPanelComponent::goToDirectory (const juce::String& path)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    history.push_back (path);
    rebuildPathBox();
    // The rebuilt box starts without text, so this comes after it. It is silent because a
    // notification would run comboBoxChanged and with it a refresh.
    pathBox->setText (path, juce::dontSendNotification);
}

// Replaces the box instead of refilling it. The new one gets its hue, entries, listener and bounds
// here, but its text must come from the caller.
void MachineFileExplorerPanelComponent::rebuildPathBox()
{
    if (pathBox != nullptr)
    {
        pathBox->removeListener (this);
        removeChildComponent (pathBox.get());
        // The old box may be the one whose change is being told right now: it goes once that call is over.
        std::shared_ptr<juce::CustomComboBox> retired (pathBox.release());
        // Once this block ends, the captured pointer is the last owner of the box. It is shared
        // because callAsync needs a callable that can be copied.
        juce::MessageManager::callAsync ([retired] {});
    }

    pathBox = std::make_unique<juce::CustomComboBox> ("");
    pathBox->setComponentID ("DevicePathBox");
    addAndMakeVisible (*pathBox);
    pathBox->setHue (hue);
    pathBox->setColour (0x1000a00, juce::Colour (huePaletteFor (*this, hue).bright));

    // std::unique drops only equal neighbours, hence the sort. After visits to /b, / and /b the
    // history holds / and /b, which get the ids 1 and 2; id 0 means no selection in a JUCE combo
    // box.
    std::sort (history.begin(), history.end());
    history.erase (std::unique (history.begin(), history.end()), history.end());
    int id = 1;
    for (const auto& folder : history)
        if (folder.isNotEmpty())
            pathBox->addItem (folder, id++);

    pathBox->addListener (this);
    // The new box needs bounds although the panel's own size has not changed.
    resized();
}

void MachineFileExplorerPanelComponent::createFolder()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Read from the column, not from targetMachine, which follows only in handleAsyncUpdate. 0
    // means that no device is chosen.
    const int device = column.getProperty (IDs::targetMachine, 0);
    if (device == 0)
        return;

    const ModalPrompts::NameRequest request { "Create new folder", "New folder name", {} };
    // Taken before the dialog: if the panel is deleted while the dialog is open, the test after it
    // ends the method before a member is touched.
    juce::Component::SafePointer<MachineFileExplorerPanelComponent> safeThis (this);
    const auto entered = ModalPrompts::askName (request, [this, &request] { return runNewFolderNameDialog (*this, request.title); });
    if (! entered.has_value() || safeThis == nullptr)
        return;

    // Outer spaces are dropped: " kick " makes a folder named "kick", and a name of spaces alone
    // ends in the warning.
    const auto name = entered->trim();
    if (name.isEmpty())
    {
        showWarning ("Create directory", "Cannot create a directory with an empty space name.");
        return;
    }

    // The device answers on its own thread, maybe after this panel has gone.
    ferrinApi.createFolder (
        Locurl (device, getCurrentPath(), name, true, 0),
        [safeThis] {
            // The pointer is tested inside the posted call, on the message thread: the panel is
            // deleted there too, so it cannot go between the test and the use.
            juce::MessageManager::callAsync ([safeThis] {
                if (auto* panel = safeThis.getComponent())
                    panel->refresh();
            });
        },
        [safeThis] {
            juce::MessageManager::callAsync ([safeThis] {
                if (auto* panel = safeThis.getComponent())
                    panel->showWarning ("Create directory", "Cannot create this directory.");
            });
        });
}

void MachineFileExplorerPanelComponent::refresh()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (table->getFileSystemType() != MachineFileTableListComponent::noFileSystem)
        listingCache.requestRefresh (table->getFileSystemType(), table->getPath());
}

juce::String MachineFileExplorerPanelComponent::getCurrentPath()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The box's text, not the table's path: incoming listings are matched against it, and
    // createFolder makes its folder there.
    return pathBox->getText();
}

void MachineFileExplorerPanelComponent::goUp()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The path box is not touched here; it follows in changeListenerCallback.
    table->goUp();
}

void MachineFileExplorerPanelComponent::buttonClicked (juce::Button* button)
{
    if (button == goUpButton.get())
        goUp();
    else if (button == createFolderButton.get())
        createFolder();
    else if (button == refreshButton.get())
        refresh();
}

void MachineFileExplorerPanelComponent::comboBoxChanged (juce::CustomComboBox*)
{
    const auto text = pathBox->getText();
    // The refresh runs whether or not the path differs, so picking the shown folder again reads it
    // afresh.
    if (text != table->getPath())
        table->setPath (text);
    refresh();
}

void MachineFileExplorerPanelComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    goUpButton->setEnabled (pathBox->getText() != "/");
    goToDirectory (table->getPath());
    updateItemCount();
}

namespace
{
juce::String itemCountText (int count)
{
    return juce::String (count) + (count == 1 ? " item" : " items");
}

// The counter's text, in full or, where the header row is too narrow for that, as bare numbers.
juce::String itemCounterText (int rows, int selected, bool shortened)
{
    // With 3 of 120 rows selected this gives "3/120", or in full "3 items selected of 120"; with
    // none selected, "120" or "120 items".
    if (shortened)
        return selected > 0 ? juce::String (selected) + "/" + juce::String (rows) : juce::String (rows);
    return selected > 0 ? itemCountText (selected) + " selected of " + juce::String (rows) : itemCountText (rows);
}
} // namespace

void MachineFileExplorerPanelComponent::updateItemCount()
{
    layOutItemCount();
}

// The counter shares the header row with the column headings: it takes the part right of them,
// and the Name column gives up width where the row is too narrow for both, but not below what
// keeps names readable: past that the counter shortens to bare numbers, with its whole text as
// tooltip, and only a row too narrow even for those takes the Name column further down. The room
// is that of the longest text the listing can give, so selecting does not move the columns.
void MachineFileExplorerPanelComponent::layOutItemCount()
{
    const int rows = table->getNumRows();
    const int selected = table->getNumSelectedRows();
    const auto font = itemCountLabel.getFont();
    const auto border = itemCountLabel.getBorderSize();
    const auto widthOf = [&] (const juce::String& text) { return (int) std::ceil (font.getStringWidthFloat (text)) + border.getLeftAndRight() + 2; };

    auto& header = table->getHeader();
    constexpr int nameColumn = MachineFileTableListComponent::nameColumn;
    // The table's width less the other columns. A table 500 wide whose other columns take 180
    // leaves 320; a full text of 130 then gives the Name column 190.
    const auto roomForName = table->getWidth() - (header.getTotalWidth() - header.getColumnWidth (nameColumn));
    const auto fullWidth = widthOf (itemCounterText (rows, rows, false));
    const auto shortWidth = widthOf (itemCounterText (rows, rows, true));
    auto nameWidth = roomForName - fullWidth;
    // Too narrow for the full text, so the room is worked out again with the short one. The floor
    // of 50 holds even if the counter then gets less than it needs.
    if (nameWidth < readableNameWidth)
        nameWidth = juce::jmax (juce::jmin (readableNameWidth, roomForName - shortWidth), 50);
    nameWidth = juce::jmin (nameWidth, 300);
    if (header.getColumnWidth (nameColumn) != nameWidth)
        header.setColumnWidth (nameColumn, nameWidth);

    // The header's x counts too: it turns negative when the table is scrolled sideways. The limits
    // keep the result within the table.
    const auto headingsEnd = juce::jlimit (0, table->getWidth(), header.getX() + header.getTotalWidth());
    const auto counterRoom = std::max (0, table->getWidth() - headingsEnd);
    const auto fullText = itemCounterText (rows, selected, false);
    // Measured with the actual selection and the room really left, whereas the column width above
    // was reckoned with every row selected.
    const auto shortened = widthOf (fullText) > counterRoom;
    itemCountLabel.setText (shortened ? itemCounterText (rows, selected, true) : fullText, juce::dontSendNotification);
    itemCountLabel.setTooltip (shortened ? fullText : juce::String());
    // Only a shortened counter takes the mouse, for its tooltip.
    itemCountLabel.setInterceptsMouseClicks (shortened, false);
    // The top is the table's own from resized. The height is 22 in a panel at least 61 high and
    // shrinks below that: 11 at a height of 50, 0 at 39.
    itemCountLabel.setBounds (table->getX() + headingsEnd, 38, counterRoom, std::max (0, std::min (getHeight() - 37, 24) - 2));
}

void MachineFileExplorerPanelComponent::sampleListingChanged (const juce::String& path, const std::vector<FileListingEntry>& listing)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A late answer for a folder or file system that has been left must not replace the rows now
    // shown.
    if (fileSystem.load() == 1 && path == getCurrentPath())
    {
        table->setListing (listing);
        updateItemCount();
    }
}

void MachineFileExplorerPanelComponent::rawListingChanged (const juce::String& path, const std::vector<FileListingEntry>& listing)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (fileSystem.load() == 2 && path == getCurrentPath())
    {
        table->setListing (listing);
        updateItemCount();
    }
}

void MachineFileExplorerPanelComponent::taskAdded (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    joinedTasks.join (task);
}

void MachineFileExplorerPanelComponent::finished (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Copies to the computer and tasks that failed or stopped early come here: either end may have
    // changed, so its folder is read again if it is the one shown.
    if (task->destination.location == LocurlLocation::computer || task->progress.load() != 1.0f
        || task->status.load() != FerrinTaskStatus::done)
    {
        refreshIfShownFolder (task->source.getFullPath());
        refreshIfShownFolder (task->destination.getFullPath());
        return;
    }

    const auto cwd = column.getProperty (IDs::cwd, "/").toString();
    // A source below the shown folder may have been moved away, so the listing is read again even
    // where the destination adds no row.
    if (task->source.location > LocurlLocation::computer && task->source.getFullPath().startsWith (cwd))
        triggerAsyncUpdate();
    refreshIfNewEntry (task->destination.getFullPath(), cwd);
}

void MachineFileExplorerPanelComponent::refreshIfShownFolder (const juce::String& fullPath)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto name = fullPath.fromLastOccurrenceOf ("/", false, false);
    // fromLastOccurrenceOf returns the whole text when it finds no slash, so that case needs its
    // own test. A path ending in a slash has no name.
    if (name.isEmpty() || ! fullPath.containsChar ('/'))
        return;
    // /a/kick.wav gives the name kick.wav and the folder /a/, which equals a shown /a once that
    // has its slash.
    const auto folder = fullPath.dropLastCharacters (name.length());
    if (folder == ensureTrailingSlash (getCurrentPath()))
        requestListingUpdate();
}

void MachineFileExplorerPanelComponent::refreshIfNewEntry (const juce::String& fullPath, const juce::String& cwd)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The folder's own trailing "/" is part of the prefix: /ab/x does not lie in /a, and the name
    // below /a/ is what a row would be called.
    const auto folder = ensureTrailingSlash (cwd);
    if (! fullPath.startsWith (folder))
        return;
    // With /a shown, /a/kits/x.wav gives the name kits. If that row is there already nothing is
    // requested, so many files sent into one subfolder do not each cost a refresh.
    const auto name = fullPath.substring (folder.length()).upToFirstOccurrenceOf ("/", false, false);
    if (! table->hasRowNamed (name))
        requestListingUpdate();
}

void MachineFileExplorerPanelComponent::requestListingUpdate()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Short tables are read again at the next update message, and triggers that come before it
    // merge into one. Longer ones go through the frequency cap.
    if (table->getNumRows() <= maxRowsForImmediateRefresh)
    {
        ferrin::log::debug ("Forced refresh");
        triggerAsyncUpdate();
    }
    else
    {
        ferrin::log::debug ("Capped refresh");
        triggerUpdate (true);
    }
}

void MachineFileExplorerPanelComponent::handleAsyncUpdate()
{
    const int machine = column.getProperty (IDs::targetMachine, 0);
    if (machine != 0 && machine != targetMachine)
    {
        // Noted before the switch, since setTargetMachine triggers another update: that one finds
        // the same number and only refreshes.
        targetMachine = machine;
        setTargetMachine (machine);
    }
    refresh();
}

void MachineFileExplorerPanelComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (node == column)
    {
        // Any property of the column counts, and several changed in a row lead to one update.
        triggerAsyncUpdate();
    }
    else if (property == IDs::connected && node.hasType (IDs::DEVICE))
    {
        // Connecting and disconnecting both empty the history; the box itself keeps its entries
        // until the next rebuildPathBox.
        history.clear();
        triggerAsyncUpdate();
    }
}

void MachineFileExplorerPanelComponent::setHue (int newHue)
{
    // The table and the path box are HasHue children: the base hands the hue on to them.
    HasHue::setHue (newHue);

    const auto& palette = huePaletteFor (*this, newHue);
    const auto bright = juce::Colour (palette.bright);
    const auto dark = juce::Colour (palette.dark);
    for (auto* button : { static_cast<juce::Button*> (goUpButton.get()), static_cast<juce::Button*> (createFolderButton.get()), refreshButton.get() })
    {
        button->setColour (FontButton::glyphColourId, bright);
        button->setColour (FontButton::glyphOnColourId, dark);
    }
    // rebuildPathBox gives each new box this same colour, so the two places must change together.
    pathBox->setColour (0x1000a00, bright);
    pathBox->lookAndFeelChanged();
    table->setColour (juce::DirectoryContentsDisplayComponent::textColourId, bright);
    for (auto* bar : { &table->getVerticalScrollBar(), &table->getHorizontalScrollBar() })
    {
        bar->setColour (juce::ScrollBar::thumbColourId, bright);
        bar->setColour (juce::ScrollBar::backgroundColourId, dark);
    }
    itemCountLabel.setColour (juce::Label::textColourId, bright);
    table->updateContent();
    repaint();
}

void MachineFileExplorerPanelComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto nonNegative = [] (int v) { return std::max (v, 0); };

    // In a panel 300 wide the path box runs from 2 to 215, and the buttons, each 22 wide, start at
    // 223, 248 and 275.
    refreshButton->setBounds (w - 25, 7, 22, 22);
    createFolderButton->setBounds (w - 52, 7, 22, 22);
    goUpButton->setBounds (w - 77, 7, 22, 22);
    if (pathBox != nullptr)
        pathBox->setBounds (2, 4, nonNegative (w - 87), nonNegative (std::min (29, h - 4)));

    // One pixel larger than the table on each side, so that it also covers the frame drawn in
    // paint.
    dropOverlay.setBounds (2, 37, nonNegative (w - 3), nonNegative (h - 37));
    table->setBounds (3, 38, nonNegative (w - 5), nonNegative (h - 39));
    // Last, as it reads the table's new position and width.
    layOutItemCount();
}

void MachineFileExplorerPanelComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (tableFrame));
    // Drawn just outside the table's bounds, because a child is painted over its parent.
    g.drawRect (table->getBounds().expanded (1), 1);
}
