// The port poller calls midiDevicesChanged on its own thread while the message thread rebuilds the
// selectors and the remembered list: run many port changes through both (meant for ThreadSanitizer).
#include "pages/connect/midi_device_list.h"
#include "pages/connect/previously_used.h"
#include "tests/pages/connect_fixture.h"

namespace
{
using namespace ferrin::testing;

class PortChangesThreadTest : public ConnectPartsTest
{
};

TEST_F (PortChangesThreadTest, PortListsChangingOnThePollerThreadReachBothListsIntact)
{
    MidiDeviceList list (devices());
    PreviouslyUsed used (devices(), settings, poller);
    poller.addListener (&list);
    poller.addListener (&used);

    auto osprey = backend->createPortPair ("Norvane Osprey");
    auto acme = backend->createPortPair ("Acme Synth");
    devices().appendChild (midiDeviceNode (osprey->getInputInfo(), osprey->getOutputInfo()), nullptr);
    poller.startThread();

    for (int round = 0; round < 20; ++round)
    {
        const bool present = round % 2 == 1;
        osprey->setPresent (present);
        // Each state is seen by the poller and then by both lists on the message thread.
        ASSERT_TRUE (pumpUntil ([&] {
            return list.getInputSelector().getNumItems() == (present ? 2 : 1)
                && used.getListBox().getModel()->getNumRows() == (present ? 1 : 0);
        })) << round;
        EXPECT_EQ (list.getInputSelector().getText(), present ? "Norvane Osprey" : "Acme Synth");
    }

    poller.removeListener (&used);
    poller.removeListener (&list);
}
} // namespace
