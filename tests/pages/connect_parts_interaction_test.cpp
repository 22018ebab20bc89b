// The port pair selector and the previous connections together, as the connect page holds them,
// against the device simulator on virtual ports, the real registry and the real port poller.
#include "pages/connect/midi_device_list.h"
#include "pages/connect/previous_connection_component.h"
#include "pages/connect/previously_used.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/snapshot_folder.h"
#include "tests/pages/connect_fixture.h"
#include "ui/widgets/product_type.h"

namespace
{
using namespace ferrin::testing;
using namespace PreviousConnections;

class Host : public juce::Component
{
public:
    Host (juce::ValueTree devices, juce::ApplicationProperties& settings, DevicePoller& poller)
        : list (devices), used (devices, settings, poller)
    {
        addAndMakeVisible (list);
        addAndMakeVisible (used);
        setSize (700, 420);
    }

    void resized() override
    {
        list.setBounds (0, 0, getWidth(), 112);
        used.setBounds (0, 120, getWidth(), getHeight() - 120);
    }

    MidiDeviceList list;
    PreviouslyUsed used;
};

class ConnectPartsInteractionTest : public ConnectPartsTest
{
protected:
    ConnectPartsInteractionTest()
    {
        poller.addListener (&host.list);
        poller.addListener (&host.used);
        host.used.midiDevicesChanged (poller);
    }

    ~ConnectPartsInteractionTest() override
    {
        poller.removeListener (&host.used);
        poller.removeListener (&host.list);
    }

    // The input port each remembered entry was created through, in list order.
    juce::StringArray rememberedInputs()
    {
        juce::StringArray inputs;
        for (const auto& c : host.used.getPrevious())
            inputs.add (c[IDs::midiInputIdentifier].toString());
        return inputs;
    }

    int rows() { return host.used.getListBox().getModel()->getNumRows(); }

    PreviousConnectionComponent* row (int index)
    {
        return dynamic_cast<PreviousConnectionComponent*> (host.used.getListBox().getComponentForRowNumber (index));
    }

    juce::Point<int> inHost (juce::Component& c, juce::Point<int> p) { return host.getLocalPoint (&c, p); }

    void clickConnect (DesktopMouse& mouse) { mouse.click (inHost (host.list.getConnectButton(), { 46, 12 })); }

    bool connectedThrough (const norvane::midi_rpc::VirtualMidiPortPair& ports)
    {
        return pumpUntil ([&] {
            return devices().getNumChildren() == 1 && devices().getChild (0)[IDs::midiInputIdentifier] == ports.getInputInfo().identifier
                && static_cast<bool> (devices().getChild (0)[IDs::connected]);
        });
    }

    Host host { devices(), settings, poller };
};

TEST_F (ConnectPartsInteractionTest, ConnectingRememberingUnpluggingReconnectingAndForgetting)
{
    auto acme = backend->createPortPair ("Acme Synth");
    DeviceServices services (devices());
    poller.startThread();
    DesktopMouse mouse (host);

    auto& osprey = plugSimulator();
    ASSERT_TRUE (pumpUntil ([&] { return host.list.getInputSelector().getText() == "Norvane Osprey" && host.list.getOutputSelector().getText() == "Norvane Osprey"; }));
    ASSERT_TRUE (pumpUntil ([&] { return host.list.getConnectButton().isEnabled(); }));

    // Connect: one node, the device connects, one remembered entry with one pair and then its guid.
    clickConnect (mouse);
    ASSERT_TRUE (connectedThrough (osprey));
    auto remembered = host.used.getPrevious();
    ASSERT_EQ (remembered.getNumChildren(), 1);
    auto ospreyEntry = remembered.getChild (0);
    EXPECT_EQ (ospreyEntry.getNumChildren(), 1);
    ASSERT_TRUE (pumpUntil ([&] { return ospreyEntry[IDs::guid].toString().isNotEmpty(); }));
    EXPECT_NE (ospreyEntry[IDs::guid].toString(), "0");
    EXPECT_TRUE (pumpUntil ([&] { return static_cast<bool> (ospreyEntry[IDs::connected]) && rows() == 1; }));

    // Another device through the selectors: the first is dropped, a second entry is appended.
    host.list.getInputSelector().setSelectedId (100, juce::sendNotificationSync);
    host.list.getOutputSelector().setSelectedId (100, juce::sendNotificationSync);
    clickConnect (mouse);
    ASSERT_EQ (devices().getNumChildren(), 1);
    EXPECT_EQ (devices().getChild (0)[IDs::name].toString(), "Acme Synth");
    const auto ospreyIn = osprey.getInputInfo().identifier, acmeIn = acme->getInputInfo().identifier;
    ASSERT_TRUE (pumpUntil ([&] { return rememberedInputs() == juce::StringArray (ospreyIn, acmeIn) && rows() == 2; }));
    EXPECT_FALSE (static_cast<bool> (ospreyEntry[IDs::connected]));

    // Unplugged: not available, behind the available entries, no row.
    osprey.setPresent (false);
    ASSERT_TRUE (pumpUntil ([&] { return rememberedInputs() == juce::StringArray (acmeIn, ospreyIn) && rows() == 1; }));
    EXPECT_FALSE (static_cast<bool> (ospreyEntry[IDs::DeviceAvailable]));
    EXPECT_FALSE (static_cast<bool> (ospreyEntry.getChild (0)[IDs::DeviceAvailable]));

    // Plugged back: listed again.
    osprey.setPresent (true);
    ASSERT_TRUE (pumpUntil ([&] { return rows() == 2 && row (1) != nullptr && row (1)->getConnection() == ospreyEntry; }));

    // The list with the pointer over the second row.
    auto* ospreyRow = row (1);
    mouse.move (inHost (*ospreyRow, { 200, 40 }));
    // isMouseOver asks the window system where the pointer is: put it there too.
    juce::Desktop::setMousePosition (ospreyRow->localPointToGlobal (juce::Point<int> (200, 40)));
    ASSERT_TRUE (pumpUntil ([&] { return ospreyRow->isMouseOver (true); }));
    const auto listImage = paintComponent (host.used);
    saveSnapshot (listImage, "previous-connections-hovered-row");
    {
        // On the background of the page that will hold them.
        juce::Image page (juce::Image::ARGB, host.getWidth(), host.getHeight(), true);
        juce::Graphics g (page);
        g.fillAll (lookAndFeel().findColour (0x2000100));
        g.drawImageAt (paintComponent (host), 0, 0);
        saveSnapshot (page, "connect-parts");
    }
    const auto rowArea = host.used.getLocalArea (ospreyRow, ospreyRow->getBoxBounds());
    EXPECT_TRUE (coloursMatch (pixelAt (listImage, rowArea.getX() + 110, rowArea.getBottom() - 6), juce::Colour (0xff323232)));
    const auto firstRowArea = host.used.getLocalArea (row (0), row (0)->getBoxBounds());
    EXPECT_TRUE (coloursMatch (pixelAt (listImage, firstRowArea.getX() + 110, firstRowArea.getBottom() - 6), juce::Colour (0xff1e1e1e)));

    // A click on the row connects it in place of the other device.
    mouse.click (inHost (*ospreyRow, { 200, 40 }));
    ASSERT_TRUE (connectedThrough (osprey));
    EXPECT_FALSE (devices().getChild (0).hasProperty (IDs::osFile));

    // Forget removes the other entry and connects nothing.
    auto* acmeRow = row (0);
    ASSERT_EQ (acmeRow->getConnection()[IDs::name].toString(), "Acme Synth");
    const auto connectedNode = devices().getChild (0);
    mouse.click (inHost (acmeRow->getForgetButton(), acmeRow->getForgetButton().getLocalBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return rememberedInputs() == juce::StringArray (ospreyIn) && rows() == 1; }));
    ASSERT_EQ (devices().getNumChildren(), 1);
    EXPECT_EQ (devices().getChild (0), connectedNode);

    // A store built from the saved setting holds the same list.
    PreviouslyUsed second (juce::ValueTree (IDs::DEVICES), settings, poller);
    ASSERT_EQ (second.getPrevious().getNumChildren(), 1);
    const auto copy = second.getPrevious().getChild (0);
    EXPECT_EQ (copy[IDs::guid].toString(), ospreyEntry[IDs::guid].toString());
    EXPECT_EQ (copy[IDs::name].toString(), ospreyEntry[IDs::name].toString());
    EXPECT_EQ (copy[IDs::osVersion].toString(), ospreyEntry[IDs::osVersion].toString());
    EXPECT_EQ (copy[IDs::productType].toString(), ospreyEntry[IDs::productType].toString());
    ASSERT_EQ (copy.getNumChildren(), 1);
    EXPECT_TRUE (pairsMatch (copy.getChild (0), ospreyEntry.getChild (0)));
    EXPECT_FALSE (static_cast<bool> (copy[IDs::connected]));
}

// The first Connect makes the remembered row before the device has answered, so without a
// picture; after an unplug and a replug the row must show the device's picture.
TEST_F (ConnectPartsInteractionTest, TheRememberedRowShowsTheDevicesPictureAfterAReplug)
{
    DeviceServices services (devices());
    poller.startThread();
    DesktopMouse mouse (host);

    auto& osprey = plugSimulator();
    ASSERT_TRUE (pumpUntil ([&] { return host.list.getConnectButton().isEnabled(); }));
    clickConnect (mouse);
    ASSERT_TRUE (connectedThrough (osprey));
    auto entry = host.used.getPrevious().getChild (0);
    ASSERT_TRUE (pumpUntil ([&] { return getProductType (entry) != 0 && rows() == 1 && row (0) != nullptr; }));
    const auto firstRowHasPicture = [this] {
        auto* shown = row (0);
        return shown != nullptr && shown->getDevicePicture().hasPicture();
    };
    ASSERT_TRUE (pumpUntil (firstRowHasPicture)) << "while connected";

    osprey.setPresent (false);
    ASSERT_TRUE (pumpUntil ([&] { return rows() == 0; }));
    osprey.setPresent (true);
    ASSERT_TRUE (pumpUntil ([&] { return rows() == 1 && row (0) != nullptr && row (0)->getConnection() == entry; }));
    EXPECT_TRUE (firstRowHasPicture()) << "after the replug";
    saveSnapshot (paintComponent (host.used), "previous-connections-after-replug");
}
} // namespace
