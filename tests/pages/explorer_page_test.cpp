/*
 * Drives an explorer page without hardware: device nodes are built by hand in a value tree, root
 * listings are handed straight to the page, and the column panels are fakes that write to a log
 * per column. The page reacts through asynchronous updates, so the helpers that change its input
 * run the message loop before they return, and a test that acts on the page directly calls
 * settle() itself. Results are read back from the explore tree, the column trees, the selectors
 * and the component bounds. The trees are shared handles, so a property a test writes is seen by
 * the page and the other way round.
 */
#include <gtest/gtest.h>

#include <map>

#include "explorers/explorer_method_groups.h"
#include "pages/explore/explorer_page.h"
#include "state/device_identity.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/posted_messages.h"
#include "tests/explorers/fake_column_panels.h"

using ferrin::testing::pumpUntil;

namespace
{
// The method groups that make a device choosable in the device selector.
const juce::StringArray& sampleReads = ExplorerMethodGroups::sampleFileSystem();
const juce::StringArray& rawReads = ExplorerMethodGroups::rawFileSystem();
// Having these methods offers no data source by itself; the sources appear once the root of the
// store has been listed.
const juce::StringArray& dataStore = ExplorerMethodGroups::dataStore();

// Concatenates the groups in the order given and keeps repeated names. That does no harm to
// addDevice(), which sets one property per name: a repeat writes the same value again.
juce::StringArray joined (std::initializer_list<juce::StringArray> groups)
{
    juce::StringArray all;
    for (const auto& group : groups)
        all.addArray (group);
    return all;
}

// Has to stay below the three references it reads, since namespace-scope objects of one file are
// initialised in the order they are defined.
const juce::StringArray allStorages = joined ({ sampleReads, rawReads, dataStore });

// Builds entries that differ in their names alone, because the tests vary nothing but which
// folders the root contains.
std::vector<DataListingEntry> rootListing (const juce::StringArray& folders)
{
    std::vector<DataListingEntry> entries;
    for (const auto& name : folders)
        entries.push_back ({ name, -1, 0, true, false, true, true });
    return entries;
}

// Member order matters here. The trees are joined under their root before the page is built, and
// the page is declared last, so it is destroyed first, while the trees, the facade, the cache and
// the logs it was given still exist.
class ExplorerPageTest : public ferrin::testing::LookAndFeelTest
{
protected:
    // The expected bounds in the layout test are worked out for this size, so a change here
    // changes those numbers too.
    ExplorerPageTest() { page.setSize (1000, 600); }

    // The body runs before any member is destroyed, so the page sees its devices leave while
    // everything it refers to is still alive.
    ~ExplorerPageTest() override { devices.removeAllChildren (nullptr); }

    // Connects one device and returns once the page has taken it in. The returned tree is a handle
    // to the node inside DEVICES, so a test can go on changing the device through it. The default
    // product type is the one the filter test expects to give "*.mrprj" for source 3.
    juce::ValueTree addDevice (const juce::StringArray& methods, int productType = 14)
    {
        juce::ValueTree device (IDs::DEVICE);
        device.setProperty (IDs::transportProtocol, "MIDI", nullptr);
        device.setProperty (IDs::midiInputIdentifier, "in", nullptr);
        device.setProperty (IDs::midiOutputIdentifier, "out", nullptr);
        // The uid is computed from the node itself, so the transport and both port identifiers
        // have to be set before this line.
        device.setProperty (IDs::deviceIndex, deviceUidFromTree (device), nullptr);
        device.setProperty (IDs::productType, productType, nullptr);
        // A supported method is a property with the method's name and the value true; a method
        // that is not supported has no property at all.
        for (const auto& method : methods)
            device.setProperty (juce::Identifier (method), true, nullptr);
        devices.appendChild (device, nullptr);
        // Set after the node has joined DEVICES, so the page gets the connection as a property
        // change on a device whose ports, product type and methods are already complete.
        device.setProperty (IDs::connected, true, nullptr);
        settle();
        return device;
    }

    // Runs the message loop until the page, its selectors and its columns have done their updates,
    // also those that the selectors' posted change notifications start in turn.
    void settle()
    {
        // Four separate updaters can be pending: the page, the device selector and both columns.
        // One of them can start another, so they have to be idle at the same moment.
        const auto idle = [&] {
            return ! page.isUpdatePending() && ! page.getDeviceSelector().isUpdatePending() && ! page.getColumn (0).isUpdatePending()
                && ! page.getColumn (1).isUpdatePending();
        };
        for (int round = 0; round < 4; ++round)
        {
            // A failed ASSERT returns from settle() and not from the test that called it; the
            // failure is recorded and the test runs on.
            ASSERT_TRUE (pumpUntil (idle));
            ASSERT_TRUE (ferrin::testing::runPostedMessages());
        }
        // The posted messages of the last round may have started one more update, which this wait
        // finishes.
        ASSERT_TRUE (pumpUntil (idle));
    }

    // Calls the page's own listing callback for the root, so no listing has to travel through the
    // cache. The device must be there already, since the listing is meant for it.
    void listRoot (const juce::StringArray& folders)
    {
        page.dataListingChanged ("/", rootListing (folders));
        settle();
    }

    // Returns the ids in the order of the selector's items, so comparing with a vector checks the
    // order as well as the set.
    std::vector<int> offeredIds()
    {
        std::vector<int> ids;
        for (int i = 0; i < page.getDataSourceSelector().getNumItems(); ++i)
            ids.push_back (page.getDataSourceSelector().getItemId (i));
        return ids;
    }

    // Copies of a ValueTree refer to the same node, so these members, the children of the root
    // below and what the page holds are the same trees.
    juce::ValueTree devices { IDs::DEVICES }, columns { IDs::COLUMNS }, audioPreview { IDs::AUDIOPREVIEW },
        currentPage { IDs::CURRENTPAGE };
    // The page finds TREE as the parent of DEVICES.
    juce::ValueTree tree = [this] {
        juce::ValueTree root (IDs::TREE);
        // The loop copies handles and not nodes: the members themselves end up attached to the
        // root. The root is then kept in a member, because a child loses its parent when the
        // parent's last handle goes.
        for (auto node : { devices, columns, audioPreview, currentPage })
            root.appendChild (node, nullptr);
        return root;
    }();
    ferrin::testing::RecordingFacade facade;
    ferrin::testing::DeviceRegistryStandIn registry;
    ListingCache cache { registry, devices };
    // Keyed by column index: 0 is the left column and 1 the right. The fake panels add a line such
    // as "pattern *.mrprj" when they are given a filter.
    std::map<int, juce::StringArray> logs;
    ExplorerPage page { devices, columns, audioPreview, currentPage, facade, cache, FakeColumnPanels::factory (logs) };
};

// Checks a page without a device. Comparing two ValueTrees tests whether they are the same node,
// so equal contents would not be enough.
TEST_F (ExplorerPageTest, OwnsExploreAndTwoColumnsUnderTheTree)
{
    EXPECT_EQ (tree.getChildWithName (IDs::EXPLORE), page.getExploreTree());
    ASSERT_EQ (columns.getNumChildren(), 2);
    EXPECT_EQ (columns.getChild (0), page.getColumn (0).getColumnTree());
    EXPECT_EQ (columns.getChild (1), page.getColumn (1).getColumnTree());
    settle();
    // The value is 1 while the computer is the chosen machine; once a device is chosen it is that
    // device's index, as the selector test at the end shows.
    EXPECT_EQ ((int) page.getExploreTree()[IDs::targetMachine], 1);
    EXPECT_EQ (page.getDataSourceSelector().getComponentID(), "DataSourceSelector");
    EXPECT_EQ (page.getDeviceSelector().getComponentID(), "DeviceSelector");
    EXPECT_EQ (page.getDragBar().getComponentID(), "ColumnDragBar");
    // Hue 6 goes with the computer as the chosen machine; the layout test expects 2 after a device
    // is chosen.
    EXPECT_EQ (page.getDeviceSelector().hue, 6);
    EXPECT_EQ (page.getPreview().hue, 6);
}

TEST_F (ExplorerPageTest, OffersTheDataSourcesOfTheDevicesMethodsAndItsDataStoreRoot)
{
    struct Case
    {
        juce::StringArray methods;
        juce::StringArray rootFolders; // empty: no listing arrives
        std::vector<int> before, after;
    };
    // The rows separate two kinds of source. Ids 1 and 2 follow from the methods alone, as soon as
    // the device is connected, and a single method of a group does not suffice. Ids from 3 on need
    // the data store methods and a listed folder: the last row offers nothing before the listing
    // and 3, 4, 5, 6 after it, sorted by id and not by folder order, with "other" adding nothing.
    const Case cases[] = {
        { sampleReads, {}, { 1 }, { 1 } },
        { rawReads, {}, { 2 }, { 2 } },
        { { "fsReadDir" }, {}, {}, {} },
        { sampleReads, { "projects" }, { 1 }, { 1 } }, // a listing without "dataList" is not asked for
        { allStorages, { "projects", "soundbanks" }, { 1, 2 }, { 1, 2, 3, 4 } },
        { dataStore, { "samples", "projects", "soundbanks", "presets", "other" }, {}, { 3, 4, 5, 6 } },
    };
    for (const auto& c : cases)
    {
        const auto where = c.methods.joinIntoString (",") + " / " + c.rootFolders.joinIntoString (",");
        // Each row gets a new device node, so the listing of an earlier row does not count for it.
        devices.removeAllChildren (nullptr);
        auto device = addDevice (c.methods);
        EXPECT_EQ (offeredIds(), c.before) << where;
        if (! c.rootFolders.isEmpty())
        {
            listRoot (c.rootFolders);
            // The device's next poll re-reads its methods.
            device.setProperty (IDs::osVersion, "1.0", nullptr);
            settle();
        }
        EXPECT_EQ (offeredIds(), c.after) << where;
        // The first offered source gets selected. The check for an empty list is needed because
        // front() on an empty vector is undefined.
        if (! c.after.empty())
            EXPECT_EQ (page.getDataSourceSelector().getSelectedId(), c.after.front()) << where;
    }
}

// The second listing names two more folders, yet the offer stays 1 and 3. Removing the node and
// adding another built from the same values makes the page accept a first listing again, so the
// memory belongs to the node and not to what it contains.
TEST_F (ExplorerPageTest, OnlyTheFirstRootListingPerDeviceNodeCounts)
{
    const auto methods = joined ({ sampleReads, dataStore });
    addDevice (methods);
    listRoot ({ "projects" });
    listRoot ({ "projects", "soundbanks", "presets" });
    EXPECT_EQ (offeredIds(), (std::vector<int> { 1, 3 }));

    devices.removeAllChildren (nullptr);
    settle();
    EXPECT_TRUE (offeredIds().empty());
    addDevice (methods);
    listRoot ({ "soundbanks" });
    EXPECT_EQ (offeredIds(), (std::vector<int> { 1, 4 }));
}

TEST_F (ExplorerPageTest, ChoosingADataSourceWithoutADeviceChangesNothing)
{
    settle();
    const auto patternBefore = page.getFilterPattern();
    auto& selector = page.getDataSourceSelector();
    // Without a device the selector has no items, so the test adds one itself to be able to send a
    // choice to the page. The synchronous notification reaches the page before setSelectedId()
    // returns.
    selector.addItem ("Projects", 3);
    selector.setSelectedId (3, juce::sendNotificationSync);
    settle();
    EXPECT_FALSE (page.getExploreTree().hasProperty (IDs::dataSource));
    EXPECT_EQ (page.getFilterPattern(), patternBefore);
    EXPECT_FALSE (logs[0].joinIntoString (",").contains ("pattern"));
}

TEST_F (ExplorerPageTest, EachDataSourceFiltersTheComputerSideToItsFileKinds)
{
    struct Case
    {
        int productType, source;
        juce::String pattern;
    };
    // The pattern depends on product type and source together: source 3 gives two kinds of file
    // for type 39 but one for type 14, and type 42 has its own extensions. A pattern is one or
    // more wildcards joined by semicolons.
    const Case cases[] = {
        { 39, 3, "*.mr2prj;*.mrprj" },
        { 39, 4, "*.mr2pst;*.mrsnd" },
        { 39, 5, "*.mr2pst" },
        { 42, 3, "*.oy2prj;*.oyprj" },
        { 42, 4, "*.oy2pst;*.oysnd" },
        { 36, 5, "*.fnfxpst;*.fnpst" },
        { 14, 3, "*.mrprj" },
        { 14, 2, "*.pt-pst;*.ptpst" },
    };
    const auto& methods = allStorages;
    for (const auto& c : cases)
    {
        devices.removeAllChildren (nullptr);
        addDevice (methods, c.productType);
        // With all four folders listed every source in the table is on offer, whichever row is
        // running.
        listRoot ({ "samples", "projects", "soundbanks", "presets" });
        // Connecting the device may already have logged patterns. Emptying the logs here means
        // that the lines found below come from the choice itself.
        for (auto& [index, log] : logs)
            log.clear();
        page.getDataSourceSelector().setSelectedId (c.source, juce::sendNotificationSync);
        settle();
        EXPECT_EQ (page.getFilterPattern(), c.pattern) << c.productType << " " << c.source;
        EXPECT_EQ ((int) page.getExploreTree()[IDs::dataSource], c.source);
        EXPECT_TRUE (logs[0].contains ("pattern " + c.pattern)) << c.productType << " " << c.source;
        EXPECT_TRUE (logs[1].contains ("pattern " + c.pattern)) << c.productType << " " << c.source;
        // What the computer browser shows follows.
        const auto extension = c.pattern.fromFirstOccurrenceOf ("*", false, false).upToFirstOccurrenceOf (";", false, false);
        // The first wildcard is cut down to an extension: "*.mr2prj;*.mrprj" becomes ".mr2prj", so
        // the file asked about is "/x/a.mr2prj". A pattern without a semicolon, such as "*.mrprj",
        // is used to its end.
        EXPECT_TRUE (page.getColumn (0).getComputerBrowser()->isFileSuitable (juce::File ("/x/a" + extension))) << extension;
        EXPECT_FALSE (page.getColumn (0).getComputerBrowser()->isFileSuitable (juce::File ("/x/a.txt")));
    }

    // Samples: every audio format and the archives.
    page.getDataSourceSelector().setSelectedId (1, juce::sendNotificationSync);
    settle();
    EXPECT_TRUE (page.getFilterPattern().contains ("*.wav"));
    EXPECT_TRUE (page.getFilterPattern().endsWith (";*.zip"));
}

TEST_F (ExplorerPageTest, AnOpenRequestWaitsUntilItsDataSourceIsOfferedAndIsThenServed)
{
    auto explore = page.getExploreTree();
    // The file is not created; the test needs its path and its parent directory, which the columns
    // are to receive.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("open/song.mrprj");
    explore.setProperty (IDs::doubleClickedFilePath, file.getFullPathName(), nullptr);
    explore.setProperty (IDs::dataSourceFromDoubleClick, 3, nullptr);
    currentPage.setProperty (IDs::page, 1, nullptr);

    // Offered: samples and presets; projects only once the data store's root is listed.
    addDevice (allStorages);
    // The request asks for 3 while 1 and 2 are on offer. The page selects 1 as usual and leaves
    // the request, the current page and the columns' selection as they were.
    EXPECT_EQ ((int) explore[IDs::dataSourceFromDoubleClick], 3);
    EXPECT_EQ ((int) currentPage[IDs::page], 1);
    EXPECT_EQ ((int) explore[IDs::dataSource], 1);
    EXPECT_EQ (page.getFilterPattern().endsWith (";*.zip"), true);
    for (auto column : columns)
        EXPECT_FALSE (column.hasProperty (IDs::computerSideSelectAfterRefresh));

    listRoot ({ "projects" });
    EXPECT_EQ (page.getDataSourceSelector().getSelectedId(), 3);
    EXPECT_EQ ((int) explore[IDs::dataSource], 3);
    // A served request is cleared to -1 and an empty path, so that the next update does not serve
    // it a second time.
    EXPECT_EQ ((int) explore[IDs::dataSourceFromDoubleClick], -1);
    EXPECT_EQ (explore[IDs::doubleClickedFilePath].toString(), "");
    EXPECT_EQ ((int) currentPage[IDs::page], 2);
    ASSERT_EQ (columns.getNumChildren(), 2);
    // Both columns are sent to the file's directory and told which file to select after their
    // refresh, although the computer is shown on one side at this point.
    for (auto column : columns)
    {
        EXPECT_EQ (column[IDs::computercwd].toString(), file.getParentDirectory().getFullPathName());
        EXPECT_EQ (column[IDs::computerSideSelectAfterRefresh].toString(), file.getFullPathName());
    }
    EXPECT_EQ (page.getDeviceSelector().getComboBox().getSelectedId(), 1);
}

// Source 1 is offered and even selected, yet the request keeps its value and no page is switched
// to: being on offer is not enough for a device that has no data store.
TEST_F (ExplorerPageTest, ARequestOnASamplesOnlyDeviceStaysPending)
{
    auto explore = page.getExploreTree();
    explore.setProperty (IDs::doubleClickedFilePath, "/tmp/a.wav", nullptr);
    explore.setProperty (IDs::dataSourceFromDoubleClick, 1, nullptr);
    addDevice (sampleReads);
    EXPECT_EQ (page.getDataSourceSelector().getSelectedId(), 1);
    EXPECT_EQ ((int) explore[IDs::dataSourceFromDoubleClick], 1);
    EXPECT_FALSE (currentPage.hasProperty (IDs::page));
}

TEST_F (ExplorerPageTest, AFileOpenedWithoutADeviceBecomesARequestWhenOneConnects)
{
    auto explore = page.getExploreTree();
    // No source is set with the path, unlike in the two tests above. The page has to derive it
    // from the extension once a device is there: "kit.mrsnd" leads to source 4, which the
    // "soundbanks" folder puts on offer.
    explore.setProperty (IDs::doubleClickedFilePath, "/tmp/x/kit.mrsnd", nullptr);
    settle();
    addDevice (joined ({ sampleReads, dataStore }));
    listRoot ({ "soundbanks" });
    EXPECT_EQ ((int) explore[IDs::dataSource], 4);
    EXPECT_EQ ((int) currentPage[IDs::page], 2);
    EXPECT_EQ (columns.getChild (0)[IDs::computercwd].toString(), "/tmp/x");
}

TEST_F (ExplorerPageTest, LaysOutSelectorsColumnsDragBarAndPreview)
{
    addDevice (sampleReads);
    settle();
    // "My Computer" with "Samples": the preview strip shows.
    ASSERT_EQ (page.getDataSourceSelector().getSelectedId(), 1);
    EXPECT_TRUE (page.getPreview().isVisible());
    // At a width of 1000 the margins are 15: the selectors span 15 to 495 and 505 to 985 with a
    // gap of 10, and the preview spans 15 to 985 and ends at 590, 10 above the bottom.
    EXPECT_EQ (page.getDeviceSelector().getBounds(), juce::Rectangle<int> (15, 10, 480, 30));
    EXPECT_EQ (page.getDataSourceSelector().getBounds(), juce::Rectangle<int> (505, 10, 480, 30));
    EXPECT_EQ (page.getPreview().getBounds(), juce::Rectangle<int> (15, 558, 970, 32));

    // Takes the bottom edge as a parameter because it is the one edge that depends on the preview.
    // From 13 to 987 there are 974 pixels; less the 6 of the bar, the two columns share 968.
    const auto checkColumns = [&] (int middleBottom) {
        auto& left = page.getColumn (0);
        auto& right = page.getColumn (1);
        auto& bar = page.getDragBar();
        EXPECT_EQ (left.getX(), 13);
        EXPECT_EQ (left.getY(), 42);
        EXPECT_EQ (left.getBottom(), middleBottom);
        EXPECT_EQ (bar.getWidth(), 6);
        EXPECT_EQ (bar.getX(), left.getRight());
        EXPECT_EQ (right.getX(), bar.getRight());
        EXPECT_EQ (right.getRight(), 987);
        EXPECT_GE (left.getWidth(), 200);
        EXPECT_GE (right.getWidth(), 200);
    };
    checkColumns (556);

    // A device chosen: no preview, and the columns reach 4 px above the content's bottom.
    page.getDeviceSelector().getComboBox().setSelectedId (page.getDeviceSelector().getComboBox().getItemForIndex (1)->itemID,
                                                          juce::sendNotificationSync);
    settle();
    EXPECT_FALSE (page.getPreview().isVisible());
    EXPECT_TRUE (page.getPreview().getBounds().isEmpty());
    EXPECT_EQ (page.getDeviceSelector().hue, 2);
    checkColumns (588);

    // Resizing lays the page out at once, so no settling is needed. With insets of 13 as above, a
    // width of 460 leaves 460 - 26 - 6 = 428 for the columns, just enough for two of 200.
    for (const int width : { 460, 700, 1600 })
    {
        page.setSize (width, 600);
        EXPECT_GE (page.getColumn (0).getWidth(), 200) << width;
        EXPECT_GE (page.getColumn (1).getWidth(), 200) << width;
        EXPECT_EQ (page.getDragBar().getWidth(), 6);
    }
}

TEST_F (ExplorerPageTest, DraggingTheBarOnTheShownPageKeepsBothColumnsAtLeast200Wide)
{
    addDevice (sampleReads);
    ferrin::testing::DesktopMouse mouse (page);
    settle();
    auto& bar = page.getDragBar();
    const auto grip = bar.getBounds().getCentre();
    struct Case
    {
        int dx;
        bool leftAtMinimum, rightAtMinimum;
    };
    // Each drag starts where the last one left the bar. The distances of 900 exceed what the page
    // has, so they must stop with one column at exactly 200. A false flag means that the exact
    // width is not checked, not that the minimum is out of reach.
    for (const Case c : { Case { -150, false, false }, Case { -900, true, false }, Case { 900, false, true } })
    {
        const auto start = bar.getBounds().getCentre();
        mouse.press (start);
        mouse.move (start + juce::Point<int> (c.dx / 2, 0));
        EXPECT_EQ (bar.getWidth(), 6);
        mouse.move (start + juce::Point<int> (c.dx, 0));
        mouse.release (start + juce::Point<int> (c.dx, 0));
        // Without this pause the press of the next round could count as the second click of a
        // double click.
        mouse.waitOutDoubleClickTime();
        const int left = page.getColumn (0).getWidth(), right = page.getColumn (1).getWidth();
        EXPECT_GE (left, 200) << c.dx;
        EXPECT_GE (right, 200) << c.dx;
        EXPECT_EQ (bar.getWidth(), 6);
        EXPECT_EQ (page.getColumn (1).getX(), bar.getRight());
        if (c.leftAtMinimum)
            EXPECT_EQ (left, 200);
        if (c.rightAtMinimum)
            EXPECT_EQ (right, 200);
    }
    // The width checks alone would also hold for a bar that ignored the mouse; this shows that it
    // moved.
    EXPECT_NE (bar.getBounds().getCentre(), grip);
}

TEST_F (ExplorerPageTest, DataSourcesAreChosenThroughTheShownSelectors)
{
    addDevice (allStorages);
    listRoot ({ "projects", "soundbanks" });
    // Keys go to the focused component through a window's peer, so the page has to be inside a
    // real window before it can take focus.
    ferrin::testing::DesktopWindow window ({ &page }, page.getWidth(), page.getHeight());
    auto& selector = page.getDataSourceSelector();
    ASSERT_TRUE (ferrin::testing::giveFocus (selector));

    // Down arrow steps through "Samples", "Presets", "Projects", "Sounds".
    const std::pair<int, int> steps[] = { { 2, 1 }, { 3, 1 }, { 4, 1 }, { 4, 1 } };
    // The selector starts at 1, so three presses lead to 2, 3 and 4. The fourth stays at 4, which
    // shows that the list does not wrap round. The machine remains 1 throughout.
    for (const auto& [source, machine] : steps)
    {
        window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        settle();
        EXPECT_EQ ((int) page.getExploreTree()[IDs::dataSource], source);
        EXPECT_EQ ((int) page.getExploreTree()[IDs::targetMachine], machine);
        EXPECT_EQ (page.getColumn (1).getColumnTree().getParent(), columns);
    }
    // The cast is to a reference, so panels of another type would throw and fail the test. Source
    // 4 is chosen by now, hence the sound bank panel is the visible one.
    auto& right = dynamic_cast<FakeColumnPanels&> (page.getColumn (1).getPanels());
    EXPECT_TRUE (right.soundBank.isVisible());
    EXPECT_FALSE (right.project.isVisible());

    // The device selector: the device follows "My Computer" and the left column leaves the browser.
    auto& devicesBox = page.getDeviceSelector().getComboBox();
    ASSERT_TRUE (ferrin::testing::giveFocus (devicesBox));
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    settle();
    EXPECT_EQ ((int) page.getExploreTree()[IDs::targetMachine], (int) devices.getChild (0)[IDs::deviceIndex]);
    // The browser is not removed when the left column turns to the device; it is given empty
    // bounds, and the sound bank panel takes the room.
    EXPECT_EQ (page.getColumn (0).getComputerBrowser()->getBounds(), juce::Rectangle<int>());
    auto& left = dynamic_cast<FakeColumnPanels&> (page.getColumn (0).getPanels());
    EXPECT_FALSE (left.soundBank.getBounds().isEmpty());
}
} // namespace
