/*
 * Drives the pingers and the registry through the properties and children of a DEVICES tree,
 * against a simulated device. Writing "connected" or "tryConnect" stops or starts a node's poller
 * and device within the setProperty call, so those effects are checked straight after the write.
 * What a poller reports back arrives later and is awaited with pumpUntil. The first test needs no
 * device: it checks the order in which the update functions write their properties.
 */
#include "device_services_fixture.h"
#include "state/device_node_updates.h"
#include "state/method_names.h"
#include "testing/log_capture.h"

using namespace ferrin::testing;
using norvane::midi_rpc::RpcDeviceIfc;

namespace
{
// Keeps each change as "name=value" in the order it happened. The tree calls back during the
// write, so the value read here is the one just set; booleans read as 0 or 1.
struct WriteRecorder : juce::ValueTree::Listener
{
    std::vector<juce::String> writes;
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        writes.push_back (property.toString() + "=" + node[property].toString());
    }
    // Gives the index of the first match, or writes.size() when the write never happened.
    int position (const juce::String& write) const { return (int) (std::find (writes.begin(), writes.end(), write) - writes.begin()); }
};

// Holds the tree's listeners registered after it until a condition holds, without pumping.
struct HoldingListener : juce::ValueTree::Listener
{
    // Listeners belong to one ValueTree object rather than to the shared data, so this member has
    // to live as long as the registration.
    explicit HoldingListener (juce::ValueTree t) : tree (std::move (t)) { tree.addListener (this); }
    ~HoldingListener() override { tree.removeListener (this); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override
    {
        if (until)
            EXPECT_TRUE (waitUntil (until));
    }
    juce::ValueTree tree;
    // While empty, added children pass without a wait.
    std::function<bool()> until;
};

// The order of the members matters: each uses the ones above it, and destruction runs the other
// way, so the pingers go before the registry and the tree they refer to.
struct DevicePingersTest : VirtualPortsFixture
{
    juce::ValueTree devices { IDs::DEVICES };
    RpcDeviceFactory factory { shortWorkerTiming() };
    DeviceCollection registry { devices, &factory, 20 };
    DevicePingers pingers { devices, registry, shortPollTiming() };
};
} // namespace

TEST (DeviceNodeUpdates, WriteTheirPropertiesInTheOrderListenersRelyOn)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree)> apply;
        std::vector<juce::String> expectedInOrder;
        std::vector<juce::String> absent;
    };
    // One of these three ids matches no method, so only two methods may end up supported.
    norvane::MidiRpcPingResponse::DeviceInfo info { 20, { 0x01, 0x10, 0x99 }, "Box" };
    // The order is a contract: whoever reacts to "connected" finds the name and the supported
    // methods already set, and whoever reacts to the free space finds the total. The identifier
    // 0xFFFFFFFF must come out as 4294967295, not as -1.
    const std::vector<Case> cases {
        { "ping", [&] (juce::ValueTree n) { applyPingUpdate (n, info, methodSupportFromIds (info.supportedCommands)); }, { "name=Box", "dataList=0", "deviceInfo=1", "fsReadDir=1", "connected=1", "tryConnect=0" }, {} },
        { "storage", [] (juce::ValueTree n) { applyStorageUpdate (n, { 0, 1000, 8000 }); }, { "storageTotalBytes=8000", "storageFreeBytes=1000" }, {} },
        { "full identifier", [] (juce::ValueTree n) { applyMachineUidUpdate (n, 0xFFFFFFFFu); }, { "guid=4294967295" }, {} },
        { "version", [] (juce::ValueTree n) { applyVersionUpdate (n, { "b", "2.1" }); }, { "osVersion=2.1" }, {} },
        { "no response", [] (juce::ValueTree n) { applyNoResponseUpdate (n); }, { "connected=0", "tryConnect=0", "errorMessage=No response" }, {} },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree node (IDs::DEVICE);
        // Setting an equal value notifies nobody. Both flags therefore start opposite to what the
        // update writes, or its write would go unrecorded.
        node.setProperty (IDs::connected, c.what == std::string ("no response"), nullptr);
        node.setProperty (IDs::tryConnect, true, nullptr);
        WriteRecorder recorder;
        node.addListener (&recorder);
        c.apply (node);
        int last = -1;
        // Other writes may lie between the expected ones; only their relative order counts.
        for (const auto& write : c.expectedInOrder)
        {
            const int at = recorder.position (write);
            // A missing write has the position writes.size(), which would pass the order check
            // below, so it is caught here first.
            ASSERT_LT (at, (int) recorder.writes.size()) << c.what << ": " << write;
            EXPECT_GT (at, last) << c.what << ": " << write;
            last = at;
        }
    }
    juce::ValueTree node (IDs::DEVICE);
    applyPingUpdate (node, info, methodSupportFromIds (info.supportedCommands));
    int supported = 0;
    // A method the update did not write reads as false, so the sum counts just the supported ones.
    for (const auto& method : rpcMethodIds)
        supported += (bool) node[method] ? 1 : 0;
    EXPECT_EQ (supported, 2);
}

TEST_F (DevicePingersTest, ConnectedDroppingStopsThePollerAndTheDevice)
{
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    const int index = node[IDs::deviceIndex];
    ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));
    auto device = registry.getDevice (index).lock();

    node.setProperty (IDs::connected, false, nullptr);
    EXPECT_FALSE (pingers.isPollerRunning (index));
    // The poller is stopped but kept, so that "tryConnect" can start it again.
    EXPECT_TRUE (pingers.hasPoller (index));
    EXPECT_TRUE (device->isStopped());

    // A renewed attempt starts both again.
    node.setProperty (IDs::tryConnect, true, nullptr);
    EXPECT_TRUE (pingers.isPollerRunning (index));
    ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));
}

TEST_F (DevicePingersTest, TryConnectWhoseReopenThrowsIsReportedNotThrown)
{
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));
    node.setProperty (IDs::connected, false, nullptr);
    // Dropping "connected" writes no message by itself, so the one found below comes from the
    // failed start.
    ASSERT_FALSE (node.hasProperty (IDs::errorMessage));

    ScopedLogCapture log;
    // Set once the device has stopped, so that it is the reopening that finds the input taken.
    sim.midiPort (*backend).ports().setInUse (true);
    EXPECT_NO_THROW (node.setProperty (IDs::tryConnect, true, nullptr));
    EXPECT_FALSE ((bool) node[IDs::tryConnect]);
    EXPECT_FALSE ((bool) node[IDs::connected]);
    EXPECT_EQ (node[IDs::errorMessage].toString(), "No response");
    EXPECT_TRUE (log.contains (spdlog::level::err, "Device start failed: Could not open MIDI input. May be in use by another application."));
    sim.midiPort (*backend).ports().setInUse (false);
}

TEST_F (DevicePingersTest, TryConnectWithoutADeviceStartsTheEndedPollerAndWritesNothing)
{
    auto node = simulatorNode();
    node.setProperty (IDs::midiOutputIdentifier, "absent", nullptr);
    // The index is a hash of both port identifiers, so it has to follow the changed output.
    node.setProperty (IDs::deviceIndex, deviceUidFromTree (node), nullptr);
    devices.appendChild (node, nullptr);
    const int index = node[IDs::deviceIndex];
    ASSERT_FALSE (registry.hasDevice (index));
    ASSERT_TRUE (pingers.isPollerRunning (index)) << "it keeps looking for the device";

    // The drop to false is what ends the poller, and it needs a true before it to count as a
    // change.
    node.setProperty (IDs::connected, true, nullptr);
    node.setProperty (IDs::connected, false, nullptr);
    ASSERT_FALSE (pingers.isPollerRunning (index));
    // Writing false first makes the next line a change, whatever the node held before.
    node.setProperty (IDs::tryConnect, false, nullptr);
    node.setProperty (IDs::tryConnect, true, nullptr);
    EXPECT_TRUE (pingers.isPollerRunning (index));
    // With no device to start, the request stays set and no error is written, unlike after a
    // reopen that throws.
    EXPECT_TRUE ((bool) node[IDs::tryConnect]);
    EXPECT_FALSE (node.hasProperty (IDs::errorMessage));
}

TEST_F (DevicePingersTest, PortChangeRemovingOnlyTheOutputRemovesTheNode)
{
    auto node = simulatorNode();
    auto other = backend->createPortPair ("Other");
    // The node now pairs the simulator's input with the output of "Other", so hiding "Other" takes
    // away only one of its two ports.
    node.setProperty (IDs::midiOutputIdentifier, other->getOutputInfo().identifier, nullptr);
    node.setProperty (IDs::deviceIndex, deviceUidFromTree (node), nullptr);
    devices.appendChild (node, nullptr);

    DevicePoller ports (10);
    ports.addListener (&pingers);
    ports.startThread();
    // The poller has seen both pairs, so the output vanishing below is a change of its lists.
    ASSERT_TRUE (pumpUntil ([&] {
        // The poller's thread replaces this list, so it is read under its mutex.
        const std::lock_guard<std::mutex> guard (ports.midiOutputsMutex);
        return ports.midiOutputs.size() == 2;
    }));
    // The node survives the passes in which both of its ports are present.
    ASSERT_EQ (devices.getNumChildren(), 1);
    other->setPresent (false);
    ASSERT_TRUE (pumpUntil ([&] { return devices.getNumChildren() == 0; }));
    // The local handle keeps the removed node alive, so its index can still be read.
    EXPECT_FALSE (pingers.hasPoller (node[IDs::deviceIndex]));
    ports.removeListener (&pingers);
}

TEST_F (DevicePingersTest, ReAddingANodeReplacesItsPoller)
{
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    const int index = node[IDs::deviceIndex];
    // The version shows that the first poller has been polling, so there is something to replace.
    ASSERT_TRUE (pumpUntil ([&] { return node.hasProperty (IDs::osVersion); }));

    auto again = simulatorNode();
    devices.appendChild (again, nullptr);
    EXPECT_TRUE (pingers.isPollerRunning (index));
    ASSERT_TRUE (pumpUntil ([&] { return (bool) again[IDs::connected]; })) << again.toXmlString();

    // Both nodes stay in the tree; only the new poller may still write. Two passes of the new one
    // give a poller left running time to write into the old node.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Clearing both nodes makes the next pass visible: whichever poller still runs writes the
        // version again into its own node.
        node.removeProperty (IDs::osVersion, nullptr);
        again.removeProperty (IDs::osVersion, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return again.hasProperty (IDs::osVersion); })) << "pass " << pass;
    }
    EXPECT_FALSE (node.hasProperty (IDs::osVersion)) << "the replaced poller still polls";
}

// The registry hears of a node added again before the pollers do, and stops the old device: the old
// poller may find it silent and report "No response" into the old node before it is replaced.
struct DevicePingersHeldBetweenTest : VirtualPortsFixture
{
    juce::ValueTree devices { IDs::DEVICES };
    RpcDeviceFactory factory { shortWorkerTiming() };
    DeviceCollection registry { devices, &factory, 20 };
    // Declared between the registry and the pingers so that it hears of a new child after the one
    // and before the other.
    HoldingListener holding { devices };
    DevicePingers pingers { devices, registry, shortPollTiming() };
};

TEST_F (DevicePingersHeldBetweenTest, AReplacedPollersLastReportStopsNothing)
{
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    const int index = node[IDs::deviceIndex];
    ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));

    // Holds the second addition until the old poller has given up on its stopped device. As the
    // wait does not pump, anything that poller posted to the message thread is still queued when
    // the pingers replace it.
    holding.until = [&] { return ! pingers.isPollerRunning (index); };
    auto again = simulatorNode();
    devices.appendChild (again, nullptr);
    holding.until = nullptr;

    // Waits for either outcome, so that a stopped new poller fails the checks below without first
    // running into the timeout.
    ASSERT_TRUE (pumpUntil ([&] { return (bool) again[IDs::connected] || ! pingers.isPollerRunning (index); }));
    EXPECT_TRUE ((bool) again[IDs::connected]) << again.toXmlString();
    EXPECT_TRUE (pingers.isPollerRunning (index));
    EXPECT_FALSE (node.hasProperty (IDs::errorMessage)) << "the replaced poller wrote into its old node";
}
