/*
 * Checks a selector that offers the local computer and the connected devices, and the painted rows
 * of its list. Device nodes go into one ValueTree, the selector rebuilds its items from them in
 * posted messages, and the chosen item's id is written to the targetMachine property of a second
 * tree. Tests therefore change the device tree, pump the messages, and then read the combo box and
 * that property. The last tests build a row item straight from a node, without a selector, to
 * check its texts, ideal size, fonts, colours and positions.
 */
#include "explorers/connected_devices_combo_box.h"
#include "state/device_identity.h"
#include "state/identifiers.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/posted_messages.h"
#include "testing/ui/recording_graphics_context.h"
#include "testing/ui/snapshot_folder.h"

#include <gmock/gmock.h>

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using ferrin::testing::runPostedMessages;

// The input id also yields the name and the output id: "in" gives "Device in" and "in-out". No
// product type, version or method flags are set, so a test adds those it needs.
juce::ValueTree deviceNode (const juce::String& inputId, bool connected)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::name, "Device " + inputId, nullptr);
    node.setProperty (IDs::transportProtocol, "MIDI", nullptr);
    node.setProperty (IDs::midiInputIdentifier, inputId, nullptr);
    node.setProperty (IDs::midiOutputIdentifier, inputId + "-out", nullptr);
    node.setProperty (IDs::connected, connected, nullptr);
    return node;
}

class ConnectedDevicesComboBoxTest : public LookAndFeelTest
{
protected:
    ConnectedDevicesComboBoxTest() { selector.setSize (300, 26); }

    // The items' ids after the rebuild, "My Computer" first.
    std::vector<int> itemIds()
    {
        // Adding or removing a node does not change the items at once, so without this pump the
        // loop would read the list from before the change.
        runPostedMessages();
        std::vector<int> ids;
        for (int i = 0; i < selector.getComboBox().getNumItems(); ++i)
            ids.push_back (selector.getComboBox().getItemForIndex (i)->itemID);
        return ids;
    }

    // Both trees are declared ahead of the selector because its constructor takes them; members
    // are initialised in declaration order.
    juce::ValueTree devices { IDs::DEVICES };
    juce::ValueTree explore { IDs::EXPLORE };
    ConnectedDevicesComboBox selector { devices, explore };
};

TEST_F (ConnectedDevicesComboBoxTest, WithoutDevicesOnlyTheComputerIsOfferedAndChosen)
{
    EXPECT_EQ (itemIds(), std::vector<int> { 1 });
    EXPECT_EQ (selector.getComboBox().getText(), "My Computer");
    // The text is already right after the first pump, in itemIds(); the write to EXPLORE is
    // checked only after this second one.
    runPostedMessages();
    EXPECT_EQ (static_cast<int> (explore.getProperty (IDs::targetMachine)), 1);
}

TEST_F (ConnectedDevicesComboBoxTest, DevicesAreListedByConnectionAndCompleteRequirementGroups)
{
    // The number is the requirement group. A connected device is listed when it has every method
    // of at least one group, so groups are alternatives and the methods inside one belong
    // together.
    for (auto* method : { "fsReadDir", "fsWriteFile" })
        selector.addRequiredMethod (method, 0);
    for (auto* method : { "dataList", "dataReadOpen" })
        selector.addRequiredMethod (method, 1);
    selector.addRequiredMethod ("fsRawReadDir", 2);

    struct Case
    {
        const char* what;
        bool connected;
        std::vector<const char*> methods;
        bool listed;
    };
    // In the first case fsReadDir fills half of group 0 and dataList half of group 1, but
    // fsRawReadDir alone completes group 2, so the device is listed. The fourth case has the same
    // two halves without fsRawReadDir and is left out.
    const std::vector<Case> cases {
        { "group 2 complete only", true, { "fsRawReadDir", "fsReadDir", "dataList" }, true },
        { "group 0 complete", true, { "fsReadDir", "fsWriteFile" }, true },
        { "every group, not connected", false, { "fsReadDir", "fsWriteFile", "dataList", "dataReadOpen", "fsRawReadDir" }, false },
        { "one method missing from every group", true, { "fsReadDir", "dataList" }, false },
        { "no methods", true, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts with an empty tree, so the expected list holds the computer's id 1 and
        // at most this case's device.
        devices.removeAllChildren (nullptr);
        auto node = deviceNode (c.what, c.connected);
        for (auto* method : c.methods)
            node.setProperty (juce::Identifier (method), true, nullptr);
        devices.appendChild (node, nullptr);
        // The expected id is computed from the node, so the test depends on no fixed device
        // number.
        const auto expected = c.listed ? std::vector<int> { 1, deviceUidFromTree (node) } : std::vector<int> { 1 };
        EXPECT_EQ (itemIds(), expected);
    }

    // A method flag written false counts as missing.
    devices.removeAllChildren (nullptr);
    auto node = deviceNode ("false flag", true);
    node.setProperty ("fsRawReadDir", false, nullptr);
    devices.appendChild (node, nullptr);
    EXPECT_EQ (itemIds(), std::vector<int> { 1 });
}

TEST_F (ConnectedDevicesComboBoxTest, WithoutGroupsEveryConnectedDeviceWithAnIndexIsListed)
{
    // Connected like the listed node, but the changed protocol alone keeps it out of the list.
    auto withoutIndex = deviceNode ("other", true);
    withoutIndex.setProperty (IDs::transportProtocol, "Bluetooth", nullptr);
    auto absentConnected = deviceNode ("absent", true);
    // The property is removed, not set to false: a node that says nothing about its connection
    // counts as not connected.
    absentConnected.removeProperty (IDs::connected, nullptr);
    auto listed = deviceNode ("in", true);
    for (auto node : { withoutIndex, absentConnected, listed })
        devices.appendChild (node, nullptr);

    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ (itemIds(), (std::vector<int> { 1, deviceUidFromTree (listed) }));
}

TEST_F (ConnectedDevicesComboBoxTest, TheSelectedDeviceFollowsItsNodeAndFallsBackToTheComputer)
{
    auto node = deviceNode ("in", true);
    devices.appendChild (node, nullptr);
    runPostedMessages();
    const auto id = deviceUidFromTree (node);
    // The synchronous notification runs the listeners inside this call, so EXPLORE can be read on
    // the next line without pumping.
    selector.getComboBox().setSelectedId (id, juce::sendNotificationSync);
    EXPECT_EQ (static_cast<int> (explore.getProperty (IDs::targetMachine)), id);
    EXPECT_EQ (selector.getComboBox().getText(), "Device in");

    // A burst of property writes keeps the selection.
    node.setProperty (IDs::osVersion, "1.20", nullptr);
    node.setProperty (IDs::storageFreeBytes, 5, nullptr);
    runPostedMessages();
    EXPECT_EQ (selector.getComboBox().getSelectedId(), id);
    // The node has no product type, hence "Undefined"; the version written after the selection
    // shows that the chosen item's detail text was refreshed.
    EXPECT_EQ (selector.getComboBox().getDetailText(), "Undefined 1.20 MIDI");

    devices.removeChild (node, nullptr);
    // Two pumps, as the fallback takes more than one step: the list is rebuilt without the device,
    // and EXPLORE then has to learn of the new choice.
    runPostedMessages();
    runPostedMessages();
    EXPECT_EQ (selector.getComboBox().getSelectedId(), 1);
    EXPECT_EQ (static_cast<int> (explore.getProperty (IDs::targetMachine)), 1);
}

TEST_F (ConnectedDevicesComboBoxTest, SelectingTheComputerWithNotificationWritesExploreEvenBeforeTheFirstRebuild)
{
    auto node = deviceNode ("in", true);
    devices.appendChild (node, nullptr);
    // Before any rebuild: the computer is chosen at once.
    selector.selectLocalDeviceWithNotification();
    EXPECT_EQ (selector.getComboBox().getSelectedId(), 1);
    EXPECT_EQ (static_cast<int> (explore.getProperty (IDs::targetMachine)), 1);

    const auto id = deviceUidFromTree (node);
    selector.getComboBox().setSelectedId (id, juce::sendNotificationSync);
    // An assertion that stops the test: if the device were not the target here, finding 1
    // afterwards would prove nothing.
    ASSERT_EQ (static_cast<int> (explore.getProperty (IDs::targetMachine)), id);
    selector.selectLocalDeviceWithNotification();
    EXPECT_EQ (selector.getComboBox().getSelectedId(), 1);
    EXPECT_EQ (static_cast<int> (explore.getProperty (IDs::targetMachine)), 1);

    // Already chosen: EXPLORE is told again (another writer may have changed it meanwhile).
    explore.setProperty (IDs::targetMachine, id, nullptr);
    // The combo box already shows id 1, so a call that skipped unchanged selections would leave
    // the device's id in EXPLORE.
    selector.selectLocalDeviceWithNotification();
    EXPECT_EQ (static_cast<int> (explore.getProperty (IDs::targetMachine)), 1);
    // The rebuild caused by the appended node may still be pending; it must not move the choice
    // away from the computer.
    runPostedMessages();
    EXPECT_EQ (selector.getComboBox().getSelectedId(), 1);
}

TEST (DeviceComboBoxDeviceItemTest, NamesAndFamilyLabelsOfProductTypes)
{
    struct Case
    {
        int productType;
        const char* name;
        const char* detail;
    };
    // Type 47 replaces the node's own name "My box" with "Pebble Two", while the other types keep
    // it. The detail text joins family label, version and protocol with single spaces.
    for (const auto& c : { Case { 47, "Pebble Two", "Pebble:Two 2.0 MIDI" }, Case { 2, "My box", "Brindle/Keys 2.0 MIDI" },
                           Case { 24, "My box", "Osprey/Keys 2.0 MIDI" }, Case { 33, "My box", "Heron 2.0 MIDI" },
                           Case { 0, "My box", "Undefined 2.0 MIDI" } })
    {
        SCOPED_TRACE (c.productType);
        auto node = deviceNode ("x", true);
        node.setProperty (IDs::name, "My box", nullptr);
        node.setProperty (IDs::osVersion, "2.0", nullptr);
        // Zero means that the property is left off the node, which tests a missing product type
        // and not a stored 0.
        if (c.productType != 0)
            node.setProperty (IDs::productType, c.productType, nullptr);
        ConnectedDevicesComboBox::DeviceComboBoxDeviceItem item (node);
        EXPECT_EQ (item.getText(), c.name);
        EXPECT_EQ (item.getDetailText(), c.detail);
    }

    ConnectedDevicesComboBox::DeviceComboBoxDeviceItem bare { juce::ValueTree (IDs::DEVICE) };
    EXPECT_EQ (bare.getText(), "");
    // Version and protocol are empty, but both separators remain, so the text ends in two spaces.
    EXPECT_EQ (bare.getDetailText(), "Undefined  ");
    int w = 0, h = 0;
    bare.getIdealSize (w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (200, 26));
}

class DeviceComboBoxRowPaintingTest : public LookAndFeelTest
{
};

TEST_F (DeviceComboBoxRowPaintingTest, NameFontFollowsTheSelectedMarkAndDetailEndsTwentyThreePixelsFromTheRight)
{
    auto node = deviceNode ("x", true);
    node.setProperty (IDs::name, "Studio Osprey", nullptr);
    node.setProperty (IDs::productType, 24, nullptr);
    node.setProperty (IDs::osVersion, "1.51", nullptr);
    ConnectedDevicesComboBox::DeviceComboBoxDeviceItem row (node);
    row.setSize (320, 26);

    for (const bool selected : { false, true })
    {
        SCOPED_TRACE (selected);
        row.selected = selected;
        // A new recording context for each pass, so the text runs found below come from this state
        // of the row and not from the previous one.
        RecordingGraphicsContext context ({ 0, 0, 320, 26 });
        juce::Graphics g (context);
        row.paint (g);
        const auto name = context.findTextRun ("Studio Osprey");
        ASSERT_TRUE (name.has_value());
        EXPECT_EQ (name->font.getTypefaceName(), selected ? "Grotesk Text 75" : "Grotesk Text 55");
        EXPECT_EQ (name->colour, juce::Colour (selected ? 0xfff0f0f0 : 0xffa0a0a0));
        EXPECT_NEAR (name->bounds.getX(), 8.0f, 1.0f);
        const auto detail = context.findTextRun ("Osprey/Keys 1.51 MIDI");
        ASSERT_TRUE (detail.has_value());
        EXPECT_EQ (detail->colour, juce::Colour (0xff646464));
        // The right edge is expected at 320 - 23 = 297, give or take 1.5 pixels for the glyph
        // bounds.
        EXPECT_NEAR (detail->bounds.getRight(), 320.0f - 23.0f, 1.5f);
        // Not highlighted: no background of its own.
        EXPECT_TRUE (context.fills().empty());
    }

    // On the popup's background, once as the selected item and once highlighted is not reachable
    // without a popup: the selected look is what differs.
    juce::Image image (juce::Image::ARGB, 320, 52, true);
    juce::Graphics g (image);
    // The row paints no background of its own, so the image needs this dark fill behind the light
    // text. Its 52 pixels of height hold two rows of 26, unselected above selected.
    g.fillAll (juce::Colour (0xff1e1e1e));
    row.selected = false;
    g.drawImageAt (ferrin::testing::paintComponent (row), 0, 0);
    row.selected = true;
    g.drawImageAt (ferrin::testing::paintComponent (row), 0, 26);
    ferrin::testing::saveSnapshot (image, "device-selector-popup-rows");
}
} // namespace
