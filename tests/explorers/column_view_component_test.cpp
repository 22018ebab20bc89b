/*
 * Tests how an explorer column picks, sizes and points its child components from shared ValueTree
 * state. The fixture builds that state and makes real columns with fake panels, which write the
 * calls they get to a log per column. A test typically sets the machine and data source on the
 * EXPLORE node, or adds and removes device nodes, waits on the message loop until the column has
 * no update pending, and then compares visibility, bounds or the log. Because updates are
 * deferred, a check made before that wait could still see the former state.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "explorers/column_view_component.h"
#include "fake_column_panels.h"
#include "state/identifiers.h"
#include "state/listing_cache.h"
#include "state/method_names.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/ui/look_and_feel_test.h"

using ferrin::testing::pumpUntil;

namespace
{
class ColumnViewTest : public ferrin::testing::LookAndFeelTest
{
protected:
    ColumnViewTest()
    {
        for (auto node : { devices, columns, audioPreview, explore })
            tree.appendChild (node, nullptr);
    }

    // index is both the column's place and the key of its log. Building a column already changes
    // shared state: it appends a node to columns and can set EXPLORE's machine to 0, so a choice
    // meant for the finished column is written after this call.
    std::unique_ptr<ColumnViewComponent> makeColumn (int index)
    {
        auto column = std::make_unique<ColumnViewComponent> (columns, index, &filter, devices, audioPreview, facade, explore, cache,
                                                             projectClipboard, soundBankClipboard, selection,
                                                             FakeColumnPanels::factory (logs));
        column->setSize (400, 300);
        return column;
    }

    static FakeColumnPanels& panels (ColumnViewComponent& column) { return dynamic_cast<FakeColumnPanels&> (column.getPanels()); }

    juce::ValueTree addDevice (int index, bool sampleFs, bool rawFs)
    {
        juce::ValueTree device (IDs::DEVICE);
        device.setProperty (IDs::deviceIndex, index, nullptr);
        device.setProperty (IDs::fsReadDir, sampleFs, nullptr);
        device.setProperty (IDs::fsRawReadDir, rawFs, nullptr);
        devices.appendChild (device, nullptr);
        // Set last, with the node already attached: a column takes up a device when connected
        // turns on, and by then the index and the file system flags must be readable.
        device.setProperty (IDs::connected, true, nullptr);
        return device;
    }

    // Sets what the page's selectors would write and waits for the column's update.
    void choose (ColumnViewComponent& column, std::optional<int> machine, std::optional<int> source)
    {
        // An empty optional removes the property, which is not the same as storing 0.
        if (machine)
            explore.setProperty (IDs::targetMachine, *machine, nullptr);
        else
            explore.removeProperty (IDs::targetMachine, nullptr);
        if (source)
            explore.setProperty (IDs::dataSource, *source, nullptr);
        else
            explore.removeProperty (IDs::dataSource, nullptr);
        // The column updates later, from the message loop. Clearing between the writes and the
        // wait drops what construction and the writes themselves logged and keeps the calls of the
        // update.
        clearLogs();
        ASSERT_TRUE (pumpUntil ([&] { return ! column.isUpdatePending(); }));
    }

    // The panels keep their log by reference: empty the logs, never the map.
    void clearLogs()
    {
        for (auto& [index, log] : logs)
            log.clear();
    }

    juce::ValueTree tree { IDs::TREE }, devices { IDs::DEVICES }, columns { IDs::COLUMNS }, audioPreview { IDs::AUDIOPREVIEW },
        explore { IDs::EXPLORE };
    ferrin::testing::RecordingFacade facade;
    ferrin::testing::DeviceRegistryStandIn registry;
    ListingCache cache { registry, devices };
    LastSelectedFile selection;
    SlotClipboard projectClipboard, soundBankClipboard;
    juce::WildcardFileFilter filter { "*.wav", {}, {} };
    // A map keeps its elements in place when others are added, so log references held by the first
    // column's panels stay valid when a second column brings its own entry.
    std::map<int, juce::StringArray> logs;
};

TEST_F (ColumnViewTest, AddsItsColumnNodeWithExploresChoiceAndOnlyTheLeftColumnBrowsesTheComputer)
{
    explore.setProperty (IDs::dataSource, 4, nullptr);
    explore.setProperty (IDs::targetMachine, 1, nullptr);
    auto left = makeColumn (0);
    auto right = makeColumn (1);

    ASSERT_EQ (columns.getNumChildren(), 2);
    EXPECT_EQ (columns.getChild (0), left->getColumnTree());
    EXPECT_EQ (columns.getChild (1), right->getColumnTree());
    EXPECT_EQ ((int) left->getColumnTree()[IDs::dataSource], 4);
    EXPECT_EQ ((int) left->getColumnTree()[IDs::targetMachine], 1);
    // The first column reset EXPLORE's machine before the second copied it.
    EXPECT_EQ ((int) right->getColumnTree()[IDs::targetMachine], 0);
    EXPECT_EQ ((int) explore[IDs::targetMachine], 0);

    ASSERT_NE (left->getComputerBrowser(), nullptr);
    EXPECT_EQ (right->getComputerBrowser(), nullptr);
    EXPECT_EQ (left->getComputerBrowser()->getName(), "ComputerFileBrowserComponent:Browser: 0");
    // Without a desktop folder the browser starts in the working folder.
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    EXPECT_EQ (left->getComputerBrowser()->getRoot(),
               desktop.isDirectory() ? desktop : juce::File::getCurrentWorkingDirectory());
    EXPECT_EQ (left->getComputerBrowser()->hue, 6);
    EXPECT_EQ (panels (*left).machine.hue, 2);
    EXPECT_EQ (left->getComponentID(), "ExplorerColumn0");
    EXPECT_EQ (right->getComponentID(), "ExplorerColumn1");
}

TEST_F (ColumnViewTest, ShowsOneChildByMachineDataSourceAndColumn)
{
    // For the 400 by 300 column. The browser and machine areas start 2 above the top and are 302
    // high, so they end at 300; the machine area leaves one pixel free at the right. The slot area
    // keeps 2 pixels free at the left, top and right and also ends at 300, as 2 + 298.
    const juce::Rectangle<int> none, browserArea (0, -2, 400, 302), machineArea (0, -2, 399, 302), slotArea (2, 2, 396, 298);
    struct Case
    {
        int column;
        std::optional<int> machine, source;
        bool machineShown, projectShown, soundBankShown;
        juce::Rectangle<int> browser, machine_, project, soundBank;
    };
    // With a device, source 1 or 2 shows the machine panel, 3 or 5 the project panel and 4 the
    // sound bank. Source 6 with a device also brings up the warning and has its own test. No
    // device node exists here: the number 5 alone is enough to leave computer mode.
    const Case cases[] = {
        // Computer mode: the left column's browser takes all, whatever the source; the device panels
        // are hidden, or Tab would reach them and their keys act unseen.
        { 0, 1, 1, false, false, false, browserArea, none, none, none },
        { 0, std::nullopt, 3, false, false, false, browserArea, none, none, none },
        { 0, 1, 4, false, false, false, browserArea, none, none, none },
        { 0, 1, 6, false, false, false, browserArea, none, none, none },
        { 0, 1, std::nullopt, false, false, false, browserArea, none, none, none },
        // A device: the source's panel.
        { 0, 5, 1, true, false, false, none, machineArea, none, none },
        { 0, 5, 2, true, false, false, none, machineArea, none, none },
        { 0, 5, 3, false, true, false, none, none, slotArea, none },
        { 0, 5, 5, false, true, false, none, none, slotArea, none },
        { 0, 5, 4, false, false, true, none, none, none, slotArea },
        // The right column has no browser and shows the source also with "My Computer".
        { 1, 1, 3, false, true, false, none, none, slotArea, none },
        { 1, 1, 2, true, false, false, none, machineArea, none, none },
    };
    for (const auto& c : cases)
    {
        auto column = makeColumn (c.column);
        choose (*column, c.machine, c.source);
        auto& p = panels (*column);
        const auto where = "column " + juce::String (c.column) + " machine " + juce::String (c.machine.value_or (-9)) + " source "
            + juce::String (c.source.value_or (-9));
        EXPECT_EQ (p.machine.isVisible(), c.machineShown) << where;
        EXPECT_EQ (p.project.isVisible(), c.projectShown) << where;
        EXPECT_EQ (p.soundBank.isVisible(), c.soundBankShown) << where;
        if (auto* browser = column->getComputerBrowser())
        {
            EXPECT_EQ (browser->getBounds(), c.browser) << where;
            EXPECT_EQ (browser->isVisible(), ! c.browser.isEmpty()) << where;
        }
        EXPECT_FALSE (column->getSharedSamplesWarning().isVisible()) << where;
        EXPECT_EQ (p.machine.getBounds(), c.machine_) << where;
        EXPECT_EQ (p.project.getBounds(), c.project) << where;
        EXPECT_EQ (p.soundBank.getBounds(), c.soundBank) << where;
        EXPECT_EQ (column->getSharedSamplesWarning().getBounds(), none) << where;
    }
}

TEST_F (ColumnViewTest, WithoutADataSourceTheRightColumnShowsNothing)
{
    auto column = makeColumn (1);
    // The right column has no browser to fall back on, so a missing source leaves all three panels
    // hidden and without area.
    choose (*column, 5, std::nullopt);
    auto& p = panels (*column);
    for (auto* panel : { &p.machine, &p.project, &p.soundBank })
    {
        EXPECT_FALSE (panel->isVisible());
        EXPECT_TRUE (panel->getBounds().isEmpty());
    }
}

TEST_F (ColumnViewTest, SampleSlotsPutTheSharedSamplesWarningUnderTheTable)
{
    auto column = makeColumn (0);
    auto& warning = column->getSharedSamplesWarning();
    EXPECT_EQ (warning.getTitle().getText(), "Attention");
    EXPECT_EQ (warning.getMessage().getText(),
               "Samples are shared across projects. Removing or rearranging them may affect existing patterns.");

    for (const int width : { 400, 220 })
    {
        column->setSize (width, 300);
        // In the second pass 5 and 6 are already set, and a ValueTree does not report an equal
        // value as a change, so the layout for 220 has to come from setSize().
        choose (*column, 5, 6);
        const auto table = panels (*column).project.getBounds();
        const auto box = warning.getBounds();
        EXPECT_EQ (box.getX(), 2);
        EXPECT_EQ (box.getWidth(), width - 4);
        EXPECT_EQ (box.getBottom(), 300);
        // Title and at least one line of the message; the narrower column wraps into more lines.
        EXPECT_GT (box.getHeight(), 38);
        // The table starts at 2 and ends one pixel below the box's top, so the two overlap by one.
        // With the box at 240 the table would be 239 high and end at 241.
        EXPECT_EQ (table, juce::Rectangle<int> (2, 2, width - 4, box.getY() + 1 - 2));
        EXPECT_EQ (warning.getMessage().getWidth(), width - 4 - 40);
        EXPECT_TRUE (warning.isVisible());
    }
    const int wideHeight = [&] {
        column->setSize (400, 300);
        column->resized();
        return warning.getHeight();
    }();
    column->setSize (220, 300);
    column->resized();
    EXPECT_GT (warning.getHeight(), wideHeight);
}

TEST_F (ColumnViewTest, AColumnUnderTwoPixelsGivesEveryChildZeroHeight)
{
    auto column = makeColumn (0);
    // The slot area is the column's height less 2, which would be -1 at height 1 and -2 at height
    // 0, so these heights have to be held at zero.
    for (const int source : { 6, 3, 4, 1 })
        for (const int height : { 1, 0 })
        {
            column->setSize (400, height);
            choose (*column, 5, source);
            auto& p = panels (*column);
            for (auto* child : std::initializer_list<juce::Component*> { &p.project, &p.soundBank, &column->getSharedSamplesWarning() })
                EXPECT_EQ (child->getHeight(), 0) << "source " << source << " height " << height;
            // The machine panel starts at -2, so at height 1 it may be 3 high and still end at 1.
            // That is why its bottom is checked and not its height.
            EXPECT_LE (p.machine.getBounds().getBottom(), height) << "source " << source;
        }
}

TEST_F (ColumnViewTest, PointsItsPanelsAtTheDeviceAndTheDataPathOfTheSource)
{
    struct Case
    {
        bool sampleFs, rawFs;
        int source;
        juce::StringArray calls;
    };
    // The log has to match whole, in this order and without further calls. Source 3, 5 or 6 first
    // sets the project table's path, and 4 refreshes the sound bank, before the device calls. The
    // file system is 1 for a device with sampleFs, 2 when it has just rawFs or when source 2 finds
    // both, and 0 when it has neither.
    const Case cases[] = {
        { true, true, 1, { "machineTarget 77", "fileSystem 1", "projectDevice 77", "projectRefresh", "soundBankDevice 77" } },
        // Presets of a device with both file systems come from the raw one.
        { true, true, 2, { "machineTarget 77", "fileSystem 2", "projectDevice 77", "projectRefresh", "soundBankDevice 77" } },
        { false, true, 1, { "machineTarget 77", "fileSystem 2", "projectDevice 77", "projectRefresh", "soundBankDevice 77" } },
        { false, false, 1, { "machineTarget 77", "fileSystem 0", "projectDevice 77", "projectRefresh", "soundBankDevice 77" } },
        { true, false, 3, { "projectPath /projects 0", "machineTarget 77", "fileSystem 1", "projectDevice 77", "projectRefresh", "soundBankDevice 77" } },
        { true, false, 5, { "projectPath /presets 3", "machineTarget 77", "fileSystem 1", "projectDevice 77", "projectRefresh", "soundBankDevice 77" } },
        { true, false, 6, { "projectPath /samples 4", "machineTarget 77", "fileSystem 1", "projectDevice 77", "projectRefresh", "soundBankDevice 77" } },
        { true, false, 4, { "soundBankRefresh", "machineTarget 77", "fileSystem 1", "projectDevice 77", "projectRefresh", "soundBankDevice 77" } },
    };
    for (const auto& c : cases)
    {
        // Leaves one node with index 77 at a time, so the flags the column reads are those of this
        // case.
        devices.removeAllChildren (nullptr);
        addDevice (77, c.sampleFs, c.rawFs);
        auto column = makeColumn (1);
        choose (*column, 77, c.source);
        EXPECT_EQ (logs[1], c.calls) << "source " << c.source << " fs " << c.sampleFs << c.rawFs;
    }

    // In computer mode the left column only points its project or sound-bank table at the path.
    auto left = makeColumn (0);
    choose (*left, 1, 3);
    EXPECT_EQ (logs[0], juce::StringArray { "projectPath /projects 0" });
}

TEST_F (ColumnViewTest, UnpluggingHandsDeviceIndexZeroToThePanelsAndANewConnectionUpdatesAgain)
{
    auto device = addDevice (77, true, false);
    auto left = makeColumn (0);
    auto right = makeColumn (1);
    choose (*right, 77, 3);

    clearLogs();
    devices.removeChild (device, nullptr);
    // choose() waited for the right column alone, so the left may still have had an update
    // pending. Both logs are complete after this wait.
    ASSERT_TRUE (pumpUntil ([&] { return ! left->isUpdatePending() && ! right->isUpdatePending(); }));
    for (int index : { 0, 1 })
    {
        EXPECT_TRUE (logs[index].contains ("machineTarget 0")) << index;
        EXPECT_TRUE (logs[index].contains ("projectDevice 0")) << index;
        EXPECT_TRUE (logs[index].contains ("soundBankDevice 0")) << index;
        // With the node gone there are no flags to pick a file system by, so no call is made, not
        // even the "fileSystem 0" of a device that has neither.
        EXPECT_FALSE (logs[index].joinIntoString (",").contains ("fileSystem")) << index;
    }

    // A new node is only taken up once it is connected.
    clearLogs();
    juce::ValueTree next (IDs::DEVICE);
    next.setProperty (IDs::deviceIndex, 88, nullptr);
    next.setProperty (IDs::fsRawReadDir, true, nullptr);
    devices.appendChild (next, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ! right->isUpdatePending(); }));
    EXPECT_TRUE (logs[1].isEmpty());
    // The test never chooses 88: turning connected on is enough for the panels to be given the new
    // index. The node has just the raw flag, hence file system 2 below.
    next.setProperty (IDs::connected, true, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return logs[1].contains ("machineTarget 88"); }));
    EXPECT_TRUE (logs[1].contains ("fileSystem 2"));
    EXPECT_TRUE (logs[1].contains ("soundBankDevice 88"));
}

TEST_F (ColumnViewTest, ChoosingADeviceSetsTheExploreFolderToTheRoot)
{
    auto column = makeColumn (0);
    struct Case
    {
        int machine;
        juce::String cwdAfter;
    };
    // Machine 1 is the computer and keeps the folder; 5 and 0 set it back to the root. The check
    // follows the write without a pump, so the reset has to happen within setProperty().
    const Case cases[] = { { 5, "/" }, { 1, "/deep" }, { 0, "/" } };
    for (const auto& c : cases)
    {
        explore.setProperty (IDs::cwd, "/deep", nullptr);
        explore.setProperty (IDs::targetMachine, c.machine, nullptr);
        EXPECT_EQ (explore[IDs::cwd].toString(), c.cwdAfter) << c.machine;
        // With the property gone, the next write is a change whatever its value. Any effect of the
        // removal on cwd is overwritten with "/deep" at the top of the loop.
        explore.removeProperty (IDs::targetMachine, nullptr);
    }
}

TEST_F (ColumnViewTest, TargetMachineAndFilterGoWhereTheyBelong)
{
    // The browser's scans read the filter until the column is gone.
    juce::WildcardFileFilter projects ("*.mrprj", {}, {});
    auto left = makeColumn (0);
    auto right = makeColumn (1);
    int writes = 0;
    struct Counter : juce::ValueTree::Listener
    {
        explicit Counter (int& n) : count (n) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { count += id == IDs::targetMachine; }
        int& count;
    } counter (writes);
    auto node = left->getColumnTree();
    // Attached after construction, so writes by the constructor are not counted. Two calls with 42
    // have to give one change, in the column's own node.
    node.addListener (&counter);
    left->setTargetMachine (42);
    left->setTargetMachine (42);
    EXPECT_EQ ((int) node[IDs::targetMachine], 42);
    EXPECT_EQ (writes, 1);
    node.removeListener (&counter);

    clearLogs();
    left->setFileFilter (&projects, "*.mrprj");
    // This column has no browser, so the pattern for its panels is all there is to pass on. In the
    // left column the browser takes the new filter in place of the old one: a.wav, which fitted
    // "*.wav", is refused below.
    right->setFileFilter (&projects, "*.mrprj");
    EXPECT_EQ (logs[0], juce::StringArray { "pattern *.mrprj" });
    EXPECT_EQ (logs[1], juce::StringArray { "pattern *.mrprj" });
    EXPECT_TRUE (left->getComputerBrowser()->isFileSuitable (juce::File ("/x/a.mrprj")));
    EXPECT_FALSE (left->getComputerBrowser()->isFileSuitable (juce::File ("/x/a.wav")));
}
} // namespace
