/*
 * Shows two file columns with a movable bar between them, below a device selector and a data
 * source selector. Changes to the device list or the EXPLORE node lead to updateFromState, which
 * rereads what the first device offers and queues a rebuild of the source list. The selection that
 * follows is written back to EXPLORE and gives both columns a matching file filter. The folders of
 * the data store become known later, when the cache delivers the root listing, and that queues
 * another rebuild. A double-clicked file arrives as properties on EXPLORE, and serveOpenRequest
 * passes it to the columns.
 */
#include "pages/explore/explorer_page.h"

#include "base/thread_checks.h"
#include "explorers/data_source_from_file_name.h"
#include "explorers/explorer_method_groups.h"
#include "jobs/family_extensions.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "state/tree_properties.h"
#include "ui/hue_palette.h"
#include "ui/look_and_feel_norvane.h"
#include "ui/widgets/product_type.h"

namespace
{
constexpr int localMachine = ConnectedDevicesComboBox::localDeviceId;

// The file kinds a product type takes, as wildcards: its own and, for the second generation of a
// family, those of the first.
juce::String extensionPattern (int productType, int fileType, int olderProductType)
{
    auto pattern = "*." + juce::String (fileExtensionFor (productType, fileType));
    if (olderProductType != 0)
        pattern << ";*." << juce::String (fileExtensionFor (olderProductType, fileType));
    return pattern;
}

// A computer path as a file: relative paths count from the working folder.
juce::File fileOfPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

ExplorerPage::ExplorerPage (juce::ValueTree devicesNode, juce::ValueTree columnsNode, juce::ValueTree audioPreview,
                            juce::ValueTree currentPage, FerrinApiIfc& api, ListingCache& cache,
                            const ColumnDevicePanelsFactory& makePanels)
    : explore (IDs::EXPLORE), devices (std::move (devicesNode)), columnsTree (std::move (columnsNode)), listingCache (cache),
      panelsFactory (makePanels)
{
    setComponentID ("ExplorePage");
    auto tree = devices.getParent();
    // EXPLORE becomes a sibling of the device list. serveOpenRequest relies on this when it goes
    // through the parent to find CURRENTPAGE.
    if (tree.isValid())
        tree.appendChild (explore, nullptr);

    devices.addListener (this);
    deviceSelector = std::make_unique<ConnectedDevicesComboBox> (devices, explore);
    deviceSelector->setComponentID ("DeviceSelector");
    dataSourceSelector.setComponentID ("DataSourceSelector");

    const juce::StringArray* groups[] = { &ExplorerMethodGroups::sampleFileSystem(), &ExplorerMethodGroups::rawFileSystem(),
                                          &ExplorerMethodGroups::dataStore() };
    for (int group = 0; group < 3; ++group)
        for (const auto& method : *groups[group])
            deviceSelector->addRequiredMethod (method, group);

    // Must come before the wildcard below is built: without registered formats
    // getWildcardForAllFormats names no audio files.
    formatManager.registerBasicFormats();
    preview = std::make_unique<AudioPreviewComponent> (audioDeviceManager, formatManager, audioPreview, currentPage, lastSelectedFile);
    preview->setComponentID ("SamplePreview");
    addAndMakeVisible (*preview);
    preview->setHue (6);

    // The columns get this filter as a plain pointer while the page keeps ownership, so it has to
    // exist before they are made and may be replaced only after they have been given another.
    fileFilter = std::make_unique<juce::WildcardFileFilter> (
        formatManager.getWildcardForAllFormats() + ";*.pt-pst;*.ptpst;*.zip", juce::String(), juce::String());

    for (int index = 0; index < 2; ++index)
    {
        // Both columns share the two clipboards and lastSelectedFile, and the preview holds the
        // same lastSelectedFile. They are members passed by reference, so they must outlive the
        // views.
        columnViews[static_cast<size_t> (index)] = makeColumnView (columnsTree, index, fileFilter.get(), devices, audioPreview, api,
                                                                   explore, listingCache, projectClipboard, soundBankClipboard,
                                                                   lastSelectedFile);
        addAndMakeVisible (*columnViews[static_cast<size_t> (index)]);
    }

    dragBar = std::make_unique<ColumnSeparatorBar> (&layout, 1, true);
    dragBar->setComponentID ("ColumnDragBar");
    addAndMakeVisible (*dragBar);
    // Positive values are pixels and negative ones are shares of the total width. In a width of
    // 1000 a column prefers 500 and is limited to between 200 and 800, while the bar between them
    // stays at 6.
    layout.setItemLayout (0, 200, -0.8, -0.5);
    layout.setItemLayout (1, 6, 6, 6);
    layout.setItemLayout (2, 200, -0.8, -0.5);

    addAndMakeVisible (*deviceSelector);
    addAndMakeVisible (dataSourceSelector);
    // The page has no parent yet during construction, so this normally sees the default look and
    // feel. The colour is set once here and does not follow a later change.
    if (dynamic_cast<LookAndFeelNorvane*> (&getLookAndFeel()) != nullptr)
        dataSourceSelector.setColour (juce::ComboBox::textColourId, juce::Colour (huePaletteFor (*this, 2).bright));

    dataSourceSelector.addListener (this);
    // updateFromState uses the preview, the device selector and both columns without a null check,
    // so callbacks from EXPLORE may start only now that all of them exist.
    explore.addListener (this);
    listingCache.addListener (this);
}

ExplorerPage::~ExplorerPage()
{
    // The cache is not owned by the page and would go on calling a destroyed listener.
    listingCache.removeListener (this);
    explore.removeListener (this);
    dataSourceSelector.removeListener (this);
    devices.removeListener (this);
}

std::unique_ptr<ColumnViewComponent> ExplorerPage::makeColumnView (juce::ValueTree columns, int columnIndex,
                                                                   const juce::WildcardFileFilter* filter, juce::ValueTree devicesNode,
                                                                   juce::ValueTree audioPreview, FerrinApiIfc& api,
                                                                   juce::ValueTree exploreNode, ListingCache& cache,
                                                                   SlotClipboard& projects, SlotClipboard& soundBanks,
                                                                   LastSelectedFile& selection)
{
    return std::make_unique<ColumnViewComponent> (columns, columnIndex, filter, devicesNode, audioPreview, api, exploreNode, cache,
                                                  projects, soundBanks, selection, panelsFactory);
}

void ExplorerPage::resized()
{
    const auto content = getLocalBounds().reduced (4).reduced (9, 4);
    auto rest = content;
    const int cw = content.getWidth();

    const auto top = rest.removeFromTop (std::min (34, rest.getHeight()));
    const int half = cw / 2;
    const int rowHeight = std::max (0, top.getHeight() - 4);
    // In a page 800 wide the content starts at x 13 and is 774 wide, so half is 387. This selector
    // then covers x 15 to 395 and the other one 405 to 785. The std::max calls keep sizes from
    // going negative when the page is very small.
    deviceSelector->setBounds (top.getX() + 2, top.getY() + 2, std::max (0, half - 7), rowHeight);
    dataSourceSelector.setBounds (top.getX() + half + 5, top.getY() + 2, std::max (0, cw - half - 7), rowHeight);

    if (preview->isVisible())
        preview->setBounds (rest.removeFromBottom (std::min (36, rest.getHeight())).reduced (2));
    else
    {
        rest.removeFromBottom (std::min (4, rest.getHeight()));
        preview->setBounds ({});
    }

    // The order must match the item numbers given to setItemLayout in the constructor, where the
    // bar is item 1. The last two arguments lay the items out side by side and give each the full
    // height.
    juce::Component* items[] = { columnViews[0].get(), dragBar.get(), columnViews[1].get() };
    layout.layOutComponents (items, 3, rest.getX(), rest.getY(), rest.getWidth(), rest.getHeight(), false, true);
}

void ExplorerPage::updateFromState()
{
    // This only queues the rebuild of the source list, so the selection read below is still the
    // old one. If the rebuild ends in another source, comboBoxChanged writes it to EXPLORE and
    // that change leads back here.
    readDeviceCapabilities();

    const int machine = deviceSelector->getComboBox().getSelectedId();
    const int source = dataSourceSelector.getSelectedId();
    // Sources 1 and 6 are the two "Samples" entries, one from the sample file system and one from
    // the data store.
    preview->setVisible (machine == localMachine && (source == 1 || source == 6));
    deviceSelector->setHue (machine == localMachine ? 6 : 2);

    // Only the first device counts. When there is none, the columns keep their last target.
    const auto device = devices.getChild (0);
    if (device.isValid())
        for (auto& column : columnViews)
            column->setTargetMachine (device.getProperty (IDs::deviceIndex, 0));

    // Called by hand because the preview may have been shown or hidden without any change of the
    // page's size.
    resized();
    repaint();
}

void ExplorerPage::clearDataFlags()
{
    dataHasSamples = false;
    dataHasProjects = false;
    dataHasSoundbanks = false;
    dataHasPresets = false;
}

void ExplorerPage::readDeviceCapabilities()
{
    const auto device = devices.getChild (0);
    if (! device.isValid())
    {
        hasSampleStorage = false;
        hasRawStorage = false;
        clearDataFlags();
    }
    else
    {
        // Listing and reading are both required; a device that can only list its files is not
        // offered as a source.
        hasSampleStorage = propertyFlag (device, IDs::fsReadDir) && propertyFlag (device, IDs::fsReadFile);
        hasRawStorage = propertyFlag (device, IDs::fsRawReadDir) && propertyFlag (device, IDs::fsRawReadFile);
        if (propertyFlag (device, IDs::dataList))
        {
            // Until the root listing arrives, each state change asks for it again.
            // dataListingChanged ends this by setting dataRootListed.
            if (! dataRootListed)
                listingCache.requestRefresh (2, "/");
        }
        else
            clearDataFlags();
    }
    // Several changes in a row are merged into one rebuild of the source list.
    triggerAsyncUpdate();
}

void ExplorerPage::dataListingChanged (const juce::String& path, const std::vector<DataListingEntry>& listing)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Only the first root listing after a device was added or removed is used; later ones are
    // ignored until dataRootListed is reset.
    if (path != "/" || dataRootListed)
        return;
    const auto holds = [&listing] (const char* name) {
        return std::any_of (listing.begin(), listing.end(), [name] (const DataListingEntry& entry) { return entry.name == name; });
    };
    dataHasSamples = holds ("samples");
    dataHasProjects = holds ("projects");
    dataHasSoundbanks = holds ("soundbanks");
    dataHasPresets = holds ("presets");
    dataRootListed = true;
    triggerAsyncUpdate();
}

void ExplorerPage::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (property == IDs::dataSourceFromDoubleClick)
    {
        // A missing property reads as -1, so nothing is switched here before a source has been
        // chosen.
        const int current = explore.getProperty (IDs::dataSource, -1);
        const int requested = tree.getProperty (IDs::dataSourceFromDoubleClick, -1);
        if (current >= 0 && requested >= 0 && current != requested)
        {
            if (dataSourceSelector.indexOfItemId (requested) >= 0)
                dataSourceSelector.setSelectedId (requested, juce::sendNotification);
            // This write calls the method again before it returns. The nested call reads -1 as the
            // request and skips this block, so the recursion ends there.
            tree.setProperty (IDs::dataSourceFromDoubleClick, -1, nullptr);
        }
        deviceSelector->selectLocalDeviceWithNotification();
    }
    else if (tree.hasType (IDs::DEVICE) && property == IDs::connected && propertyFlag (tree, IDs::connected))
    {
        const auto path = explore.getProperty (IDs::doubleClickedFilePath).toString();
        if (path.isNotEmpty())
            explore.setProperty (IDs::dataSourceFromDoubleClick, dataSourceFromFileName (path), nullptr);
    }
    updateFromState();
}

void ExplorerPage::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (child.hasType (IDs::DEVICE))
        dataRootListed = false;
    updateFromState();
}

void ExplorerPage::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (child.hasType (IDs::DEVICE))
        dataRootListed = false;
    updateFromState();
}

void ExplorerPage::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    updateFromState();
}

void ExplorerPage::valueTreeParentChanged (juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    repaint();
}

void ExplorerPage::handleAsyncUpdate()
{
    // Read before the list is cleared, since clearing also drops the selection.
    const int remembered = dataSourceSelector.getSelectedId();
    // Notifications are asynchronous throughout, so comboBoxChanged runs once after the rebuild
    // and sees the final selection, not the empty one in between.
    dataSourceSelector.clear (juce::sendNotificationAsync);
    // The ids are what EXPLORE stores and filterPatternFor switches on, so they must stay fixed.
    // The texts cannot tell the entries apart, as "Samples" and "Presets" both occur twice. The
    // order decides which source is the default.
    const std::pair<bool, std::pair<const char*, int>> items[] = {
        { hasSampleStorage, { "Samples", 1 } },
        { hasRawStorage, { "Presets", 2 } },
        { dataHasProjects, { "Projects", 3 } },
        { dataHasSoundbanks, { "Sounds", 4 } },
        { dataHasPresets, { "Presets", 5 } },
        { dataHasSamples, { "Samples", 6 } },
    };
    for (const auto& [offered, item] : items)
        if (offered)
            dataSourceSelector.addItem (item.first, item.second);

    const int request = explore.getProperty (IDs::dataSourceFromDoubleClick, -1);
    const bool anyDataSource = dataHasProjects || dataHasSoundbanks || dataHasPresets || hasRawStorage || dataHasSamples;
    // A request waits until the selector offers its data source.
    if (request >= 0 && anyDataSource && dataSourceSelector.indexOfItemId (request) >= 0)
        serveOpenRequest (request);
    else if (remembered >= 1 && dataSourceSelector.indexOfItemId (remembered) >= 0)
        dataSourceSelector.setSelectedId (remembered, juce::sendNotificationAsync);
    else if (dataSourceSelector.getNumItems() > 0)
        dataSourceSelector.setSelectedItemIndex (0, juce::sendNotificationAsync);

    // A new device can be a different product under the same source id. comboBoxChanged does
    // nothing then, so the filter is brought up to date here.
    applyDataSourceFilter (explore.getProperty (IDs::dataSource, 0));
}

void ExplorerPage::serveOpenRequest (int request)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    dataSourceSelector.setSelectedId (request, juce::sendNotificationAsync);
    const auto path = explore.getProperty (IDs::doubleClickedFilePath).toString();
    if (path.isNotEmpty())
    {
        const auto file = fileOfPath (path);
        // A ValueTree copy refers to the same node, so these writes reach the real columns.
        for (auto column : columnsTree)
        {
            if (! column.hasType (IDs::COLUMN))
                continue;
            // Set before the folder, so that a column reacting at once to the folder change
            // already finds the file to select. For "/music/kick.wav" the folder becomes "/music".
            column.setProperty (IDs::computerSideSelectAfterRefresh, file.getFullPathName(), nullptr);
            column.setProperty (IDs::computercwd, file.getParentDirectory().getFullPathName(), nullptr);
        }
    }
    explore.getParent().getChildWithName (IDs::CURRENTPAGE).setProperty (IDs::page, 2, nullptr);
    // Both properties are cleared because these writes queue another rebuild. It then finds no
    // request and keeps the source selected above.
    explore.setProperty (IDs::doubleClickedFilePath, "", nullptr);
    explore.setProperty (IDs::dataSourceFromDoubleClick, -1, nullptr);
}

void ExplorerPage::comboBoxChanged (juce::ComboBox*)
{
    // Without a device the list is empty and the id is 0; returning here keeps the last source on
    // EXPLORE.
    if (! devices.getChild (0).isValid())
        return;
    const int id = dataSourceSelector.getSelectedId();
    // Writing the id to EXPLORE queues a rebuild, which selects the same source and calls this
    // again. The comparison stops that cycle.
    if (id != static_cast<int> (explore.getProperty (IDs::dataSource, 0)))
    {
        applyDataSourceFilter (id);
        explore.setProperty (IDs::dataSource, id, nullptr);
    }
}

juce::String ExplorerPage::filterPatternFor (int dataSource, int productType)
{
    // Gives the older product whose files are accepted as well, or 0 for none. For source 3,
    // product 39 gets its own project extension and that of 14, product 42 its own and that of 24,
    // and other products only their own.
    const auto olderFamily = [productType] (int marlinTwoOlder, int ospreyTwoOlder) {
        return productType == 39 ? marlinTwoOlder : productType == 42 ? ospreyTwoOlder
                                                                      : 0;
    };
    switch (dataSource)
    {
        case 1:
        case 6: return formatManager.getWildcardForAllFormats() + ";*.zip";
        case 2: return "*.pt-pst;*.ptpst";
        case 3: return extensionPattern (productType, 0, olderFamily (14, 24));
        case 4: return extensionPattern (productType, 3, olderFamily (14, 24));
        case 5: return extensionPattern (productType, 3, productType == 36 ? 11 : 0);
        default: return {};
    }
}

void ExplorerPage::applyDataSourceFilter (int dataSource)
{
    const auto device = devices.getChild (0);
    if (! device.isValid())
        return;
    const auto pattern = filterPatternFor (dataSource, getProductType (device));
    // Every rebuild of the source list comes through here, so an unchanged pattern must not make
    // the columns take a new filter.
    if (pattern == filterPattern)
        return;
    filterPattern = pattern;
    auto newFilter = std::make_unique<juce::WildcardFileFilter> (pattern, juce::String(), juce::String());
    for (auto& column : columnViews)
        column->setFileFilter (newFilter.get(), pattern);
    // The columns have let go of the old filter; it goes now.
    fileFilter = std::move (newFilter);
}
