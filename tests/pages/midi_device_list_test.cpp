/*
 * Checks how the MIDI port selectors follow the ports that come and go, and what pressing the
 * connect button writes into the devices tree. The table test calls fillPortComboBox directly with
 * invented port lists, while the other tests drive a MidiDeviceList that listens to a poller over
 * virtual ports. Port changes reach the selectors later than the call that causes them, so a test
 * starts the poller or calls its callback by hand, then pumps messages before it looks. The
 * connect button turns the two selections into a single device node, and the tests read the result
 * from that node.
 */
#include "pages/connect/midi_device_list.h"
#include "testing/log_capture.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/posted_messages.h"
#include "tests/pages/connect_fixture.h"

namespace
{
using namespace ferrin::testing;

// The identifier is derived from the name, "Acme" giving "id-Acme", so the same name in two lists
// stands for the same port.
std::vector<juce::MidiDeviceInfo> ports (std::initializer_list<const char*> names)
{
    std::vector<juce::MidiDeviceInfo> list;
    for (auto* name : names)
        list.push_back ({ name, juce::String ("id-") + name });
    return list;
}

class FillPortComboBoxTest : public LookAndFeelTest
{
};

TEST_F (FillPortComboBoxTest, KeepsAMakersPortSwitchesToOneOrSelectsNothing)
{
    struct Case
    {
        const char* what;
        std::vector<juce::MidiDeviceInfo> before;
        // Item ids are 100 plus the port's index, so 100 means the first entry of `before`.
        int shownId; // selected before the ports changed; 0 for nothing
        std::vector<juce::MidiDeviceInfo> after;
        const char* selected; // "" for nothing
    };
    // A kept port may move: "Norvane Osprey" goes from id 100 to id 102 in the first case, so the
    // choice has to follow the port and not the id. In the second case id 100 is "Acme" before and
    // after, yet the selection moves on to "Norvane Heron" at 101.
    const std::vector<Case> cases {
        { "a remembered maker's port is kept", ports ({ "Norvane Osprey" }), 100, ports ({ "Acme", "Norvane Heron", "Norvane Osprey" }), "Norvane Osprey" },
        { "a foreign port gives way to the first maker's port", ports ({ "Acme" }), 100, ports ({ "Acme", "Norvane Heron", "Norvane Osprey" }), "Norvane Heron" },
        { "nothing shown takes a maker's first port", {}, 0, ports ({ "Norvane Osprey", "Acme" }), "Norvane Osprey" },
        { "no maker's port selects nothing", ports ({ "Acme" }), 100, ports ({ "Acme", "Other" }), "" },
        { "a vanished maker's port gives way to another", ports ({ "Norvane Osprey" }), 100, ports ({ "Acme", "Norvane Heron" }), "Norvane Heron" },
        { "case matters", {}, 0, ports ({ "norvane osprey" }), "" },
        { "no ports", ports ({ "Norvane Osprey" }), 100, {}, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::CustomComboBox box;
        // Filling twice reproduces a change of ports on a box that already has items. The first
        // fill may select something itself, so the wanted selection is set after it and before the
        // second fill.
        fillPortComboBox (box, c.before);
        box.setSelectedId (c.shownId, juce::dontSendNotification);
        fillPortComboBox (box, c.after);
        EXPECT_EQ (box.getNumItems(), static_cast<int> (c.after.size()));
        EXPECT_EQ (box.getText(), c.selected);
        // The ids have to run from 100 without gaps, because connecting gets the port's index back
        // by subtracting 100 from the selected id.
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ (box.getItemForIndex (static_cast<int> (i))->itemID, 100 + static_cast<int> (i));
    }
}

class MidiDeviceListTest : public ConnectPartsTest
{
protected:
    // The poller comes from the base fixture and outlives the list, a member of this class. The
    // destructor therefore has to unregister the list, or the poller would be left with a dangling
    // listener.
    MidiDeviceListTest()
    {
        list.setSize (700, 112);
        poller.addListener (&list);
    }

    ~MidiDeviceListTest() override { poller.removeListener (&list); }

    // Waits for both selectors, since they are filled only while messages are pumped. The result
    // is false if the name never appears in both, so callers wrap it in ASSERT_TRUE.
    bool selectorsShow (const juce::String& name)
    {
        return pumpUntil ([&] { return list.getInputSelector().getText() == name && list.getOutputSelector().getText() == name; });
    }

    MidiDeviceList list { devices() };
};

TEST_F (MidiDeviceListTest, WithoutPortsTheSelectorsSayNoneIsAvailableAndConnectStaysDisabled)
{
    // The callback is called by hand with the poller's thread not started, so there are no ports
    // to list. Running the posted messages lets any deferred update finish before the checks.
    list.midiDevicesChanged (poller);
    runPostedMessages();
    EXPECT_EQ (list.getInputSelector().getNumItems(), 0);
    EXPECT_EQ (list.getInputSelector().getTextWhenNothingSelected(), "No MIDI Input available");
    EXPECT_EQ (list.getOutputSelector().getTextWhenNothingSelected(), "No MIDI Output available");
    EXPECT_FALSE (list.getConnectButton().isEnabled());

    // With ports, nothing selected reads as such.
    auto other = backend->createPortPair ("Acme Synth");
    poller.startThread();
    ASSERT_TRUE (selectorsShow ("Acme Synth"));
    EXPECT_EQ (list.getInputSelector().getTextWhenNothingSelected(), "Nothing selected");
    EXPECT_TRUE (pumpUntil ([&] { return list.getConnectButton().isEnabled(); }));
}

TEST_F (MidiDeviceListTest, PluggingAMakersDeviceSwitchesBothSelectorsAndConnectMakesItTheOneDevice)
{
    auto other = backend->createPortPair ("Acme Synth");
    DeviceServices services (devices());
    poller.startThread();
    ASSERT_TRUE (selectorsShow ("Acme Synth"));

    auto& pair = plugSimulator();
    ASSERT_TRUE (selectorsShow ("Norvane Osprey"));
    // The click below goes through the mouse, and a disabled button would ignore it.
    ASSERT_TRUE (pumpUntil ([&] { return list.getConnectButton().isEnabled(); }));

    // Two nodes before: both go.
    devices().appendChild (juce::ValueTree (IDs::DEVICE), nullptr);
    devices().appendChild (juce::ValueTree (IDs::DEVICE), nullptr);
    {
        DesktopMouse mouse (list);
        mouse.click (list.getConnectButton().getBounds().getCentre());
    }
    // An ASSERT, because everything below reads child 0.
    ASSERT_EQ (devices().getNumChildren(), 1);
    const auto node = devices().getChild (0);
    // The comparison is sensitive to order, so adding, dropping or reordering a property written
    // on connecting shows up here.
    EXPECT_EQ (propertyNames (node), juce::StringArray ({ "name", "transportProtocol", "midiInputName", "midiOutputName", "tryConnect", "connected", "midiInputIdentifier", "midiOutputIdentifier", "deviceIndex" }));
    EXPECT_EQ (node[IDs::name].toString(), "Norvane Osprey");
    EXPECT_EQ (node[IDs::midiInputIdentifier].toString(), pair.getInputInfo().identifier);
    EXPECT_EQ (node[IDs::midiOutputIdentifier].toString(), pair.getOutputInfo().identifier);
    // The index is computed from the input and output identifiers together, so the same pair of
    // ports gives the same number.
    EXPECT_EQ (static_cast<int> (node[IDs::deviceIndex]), midiDeviceUid (pair.getInputInfo().identifier, pair.getOutputInfo().identifier));
    EXPECT_TRUE (pumpUntil ([&] { return static_cast<bool> (devices().getChild (0)[IDs::connected]); }));
    EXPECT_GT (pair.getOpenInputCount(), 0);

    // Its ports vanish: both selectors empty.
    pair.setPresent (false);
    // The other pair has to go too, or "Acme Synth" would stay listed and the count would stop at
    // 1.
    other->setPresent (false);
    ASSERT_TRUE (pumpUntil ([&] { return list.getInputSelector().getNumItems() == 0; }));
}

TEST_F (MidiDeviceListTest, AStaleSelectionLeavesTheIdentifierUnsetAndLogsIt)
{
    ScopedLogCapture log;
    auto other = backend->createPortPair ("Acme Synth");
    list.midiDevicesChanged (poller); // the poller has listed nothing yet
    runPostedMessages();
    // An item that matches no listed port: id 105 stands for index 5, which is the number in the
    // first logged error. The output selector has nothing selected, so its id 0 becomes index -100
    // in the second.
    list.getInputSelector().addItem ("Ghost", 105);
    list.getInputSelector().setSelectedId (105, juce::dontSendNotification);
    // Calling the handler directly keeps the test independent of whether the button is enabled.
    list.buttonClicked (&list.getConnectButton());
    ASSERT_EQ (devices().getNumChildren(), 1);
    const auto node = devices().getChild (0);
    EXPECT_FALSE (node.hasProperty (IDs::midiInputIdentifier));
    EXPECT_FALSE (node.hasProperty (IDs::midiOutputIdentifier));
    EXPECT_TRUE (log.contains (spdlog::level::err, "Couldn't select midi input with index 5"));
    EXPECT_TRUE (log.contains (spdlog::level::err, "Couldn't select MIDI output with index -100"));
    // The device index is written even when both identifiers are missing.
    EXPECT_EQ (static_cast<int> (node[IDs::deviceIndex]), deviceUidFromTree (node));
}

TEST_F (MidiDeviceListTest, SuspendingEmptiesDevicesAndResumingOnlyResetsItsFlag)
{
    auto status = tree.getChildWithName (IDs::APPLICATIONSTATUS);
    devices().appendChild (juce::ValueTree (IDs::DEVICE), nullptr);

    // ValueTree listeners run inside setProperty, so the flag is already reset on the next line
    // without pumping. Resuming comes first because suspending removes the node that resuming must
    // leave alone.
    status.setProperty (IDs::wasSuspendedAndResumed, true, nullptr);
    EXPECT_FALSE (static_cast<bool> (status[IDs::wasSuspendedAndResumed]));
    EXPECT_EQ (devices().getNumChildren(), 1);

    status.setProperty (IDs::wasSuspended, true, nullptr);
    EXPECT_FALSE (static_cast<bool> (status[IDs::wasSuspended]));
    EXPECT_EQ (devices().getNumChildren(), 0);
}

TEST_F (MidiDeviceListTest, LayoutAndTheConnectButtonsLook)
{
    list.setSize (812, 112);
    // A column 612 wide is centred, so x0 is 100. The selectors end at 100 + 84 + 528 = 712, and
    // so does the button at 100 + 520 + 92.
    const int x0 = (812 - 612) / 2;
    EXPECT_EQ (list.getInputSelector().getBounds(), juce::Rectangle<int> (x0 + 84, 4, 528, 32));
    EXPECT_EQ (list.getOutputSelector().getBounds(), juce::Rectangle<int> (x0 + 84, 44, 528, 32));
    EXPECT_EQ (list.getConnectButton().getBounds(), juce::Rectangle<int> (x0 + 520, 84, 92, 24));

    auto& button = list.getConnectButton();
    const auto image = paintComponent (button);
    EXPECT_TRUE (coloursMatch (pixelAt (image, 5, 12), juce::Colour (0xff1e1e1e)));
    EXPECT_TRUE (coloursMatch (pixelAt (image, 0, 12), juce::Colour (0xff646464), 2));
    // The chevron's tip at (17 + w - 34, h / 2) in the text colour.
    EXPECT_GT (countPixels (image, { 58, 6, 20, 13 }, juce::Colour (0xfff0f0f0), 60), 4);
}
} // namespace
