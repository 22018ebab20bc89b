// The connect page with the program's parts (port pair selector, remembered connections, SysEx file
// checks) against the device simulator on virtual ports, the real registry and the real port poller.
#include "jobs/ferrin_api.h"
#include "jobs/ferrin_manager.h"
#include "pages/connect/connect_to_device_page.h"
#include "pages/connect/midi_device_list.h"
#include "pages/connect/previously_used.h"
#include "testing/device_registry_stand_in.h"
#include "testing/loopback_http_server.h"
#include "testing/loopback_redirect_client.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/find_child.h"
#include "tests/pages/connect_fixture.h"
#include "tests/pages/syx_files.h"

namespace
{
using namespace ferrin::testing;

// Runs a whole connect page through mouse clicks and file drops, with virtual ports, a simulated
// device and loopback HTTP in place of the outside world. A click on Connect puts a node under
// devices(), and the page's remembered list gains an entry whose rows decide whether a dropped
// file is accepted. Each test starts the poller itself, because whether the page is built before
// or after the poller's first findings matters. Results that arrive later are waited for with
// pumpUntil.
class ConnectPageProgramPartsTest : public ConnectPartsTest
{
protected:
    ConnectPageProgramPartsTest()
    {
        // No update check or ping: the page is about its devices here.
        settings.getUserSettings()->setValue (ConnectToDevicePage::updateCheckKey, false);
        // Built after the setting is stored, so the page finds the update check already off.
        open();
    }

    // Replaces the page. References taken from the old one, including a DesktopMouse made on it,
    // are dangling afterwards.
    void open()
    {
        // Without this reset the new page would be constructed while the old one still lives, both
        // on the same settings and poller.
        page.reset();
        page = std::make_unique<ConnectToDevicePage> (devices(), mainView, settings, poller, api, true, checker, loopbackClients (server.baseUrl()));
        page->setBounds (0, 0, 900, 700);
    }

    // Looked up on each call, so it follows the current page after open(). The child must exist:
    // the pointer is dereferenced unchecked.
    MidiDeviceList& selector() { return *findChild<MidiDeviceList> (page->getPortSelector()); }
    PreviouslyUsed& remembered() { return *findChild<PreviouslyUsed> (page->getPreviouslyUsed()); }
    int rows() { return page->getPreviouslyUsed().getNumAvailableRows(); }

    void clickConnect (DesktopMouse& mouse)
    {
        // The mouse was made on the page, so the button's centre is converted to page coordinates.
        auto& button = selector().getConnectButton();
        mouse.click (page->getLocalPoint (&button, button.getLocalBounds().getCentre()));
    }

    // The port identifier is compared as well as the flag, so a connection through another pair
    // does not count. The child count is tested first, which keeps getChild (0) meaningful.
    bool connectedThrough (const norvane::midi_rpc::VirtualMidiPortPair& ports)
    {
        return pumpUntil ([&] {
            return devices().getNumChildren() == 1 && devices().getChild (0)[IDs::midiInputIdentifier] == ports.getInputInfo().identifier
                && static_cast<bool> (devices().getChild (0)[IDs::connected]);
        });
    }

    juce::File write (const juce::String& name, const std::vector<uint8_t>& bytes)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    DeviceServices services { devices() };
    LoopbackHttpServer server;
    UpdateChecker checker { std::make_unique<LoopbackRedirectClient> (server.baseUrl()) };
    DeviceRegistryStandIn registry;
    FerrinAPI api { std::make_unique<FerrinManager> (registry, true), registry };
    juce::ValueTree mainView { IDs::MAINVIEW };
    // Declared last, so it is destroyed first, while the services, server, api and mainView it was
    // built with still exist.
    std::unique_ptr<ConnectToDevicePage> page;
};

TEST_F (ConnectPageProgramPartsTest, ADroppedOsFileConnectsTheOneAvailableRememberedDeviceWithIt)
{
    auto acme = backend->createPortPair ("Acme Synth");
    auto& osprey = plugSimulator();
    folder.createDirectory();
    const auto os = write ("os.syx", osImageFor (13)).getFullPathName();
    // Same bytes as os.syx, so the verdict holds even where the file system ignores case and both
    // names lead to one file.
    const auto upper = write ("OS.SYX", osImageFor (13)).getFullPathName();
    // A complete SysEx message from f0 to f7, so its content is what gets it refused, not its
    // extension or framing.
    const auto notOs = write ("patch.syx", { 0xf0, 0x00, 0x21, 0x7a, 13, 0x00, 0x01, 0x01, 0xf7 }).getFullPathName();

    poller.startThread();
    DesktopMouse mouse (*page);
    ASSERT_TRUE (pumpUntil ([&] { return selector().getInputSelector().getText() == "Norvane Osprey" && selector().getConnectButton().isEnabled(); }));

    struct Case
    {
        const char* name;
        juce::StringArray files;
        bool accepted;
    };
    const auto expectVerdicts = [this] (std::initializer_list<Case> cases) {
        for (const auto& c : cases)
            EXPECT_EQ (page->isInterestedInFileDrag (c.files), c.accepted) << c.name << " with " << rows() << " rows";
    };

    // Nothing remembered yet: no row takes the file.
    ASSERT_EQ (rows(), 0);
    expectVerdicts ({ { "no row", { os }, false } });

    // Connected once through the selector, then disconnected: remembered and available.
    clickConnect (mouse);
    ASSERT_TRUE (connectedThrough (osprey));
    // A ValueTree is a handle to a shared node, so later changes to the entry show up here.
    const auto entry = remembered().getPrevious().getChild (0);
    ASSERT_TRUE (pumpUntil ([&] { return entry[IDs::guid].toString().isNotEmpty(); }));
    devices().removeAllChildren (nullptr);
    // The port is still plugged in, so the row stays after the disconnect.
    ASSERT_TRUE (pumpUntil ([&] { return rows() == 1 && ! static_cast<bool> (entry[IDs::connected]); }));
    EXPECT_EQ (page->getPreviouslyUsed().getFirstAvailableConnection(), entry);

    expectVerdicts ({
        { "one OS file, one row", { os }, true },
        { "two files", { os, os }, false },
        { "upper-case SYX: kinds are told without regard to case", { upper }, true },
        { "a .syx that is no OS image", { notOs }, false },
        { "a file that is not there", { folder.getChildFile ("gone.syx").getFullPathName() }, false },
    });

    // The drop, as the window's peer delivers it.
    page->fileDragEnter ({ os }, 10, 10);
    EXPECT_TRUE (page->getDropOverlay().isVisible());
    page->filesDropped ({ os }, 10, 10);
    EXPECT_FALSE (page->getDropOverlay().isVisible());
    // The earlier node was removed, so this can only be satisfied by a node the drop created.
    ASSERT_TRUE (connectedThrough (osprey));
    const auto device = devices().getChild (0);
    EXPECT_EQ (device[IDs::osFile].toString(), os);
    EXPECT_EQ (device[IDs::midiOutputIdentifier].toString(), osprey.getOutputInfo().identifier);
    EXPECT_TRUE (pumpUntil ([&] { return static_cast<bool> (entry[IDs::connected]); }));

    // A second remembered device available: a drop no longer knows where to go.
    selector().getInputSelector().setSelectedId (100, juce::sendNotificationSync);
    selector().getOutputSelector().setSelectedId (100, juce::sendNotificationSync);
    // Ties id 100 to the Acme port before Connect is clicked.
    ASSERT_EQ (selector().getInputSelector().getText(), "Acme Synth");
    clickConnect (mouse);
    // No simulator sits behind the Acme pair, so the wait is for its row, not for a connection.
    ASSERT_TRUE (pumpUntil ([&] { return rows() == 2; }));
    expectVerdicts ({ { "two rows", { os }, false } });
}

// The poller tells its listeners of changes only: a page made after its last change starts from the
// lists it holds.
TEST_F (ConnectPageProgramPartsTest, APageMadeWhileThePollerRunsListsThePortsItAlreadyFound)
{
    plugSimulator();
    poller.startThread();
    // The poller must have found the port before the page is replaced, or the new page could still
    // learn of it through a change notification.
    ASSERT_TRUE (pollerListsInputs (1));

    open();
    EXPECT_TRUE (pumpUntil ([&] {
        return selector().getInputSelector().getText() == "Norvane Osprey" && selector().getOutputSelector().getText() == "Norvane Osprey"
            && selector().getConnectButton().isEnabled();
    }));
}
} // namespace
