/*
 * Drives the device registry, pollers and listing cache together against a simulated device and
 * reads the outcome from the node's properties and the cache. Appending a node to the DEVICES tree
 * starts everything: the tree calls its listeners within appendChild, while the device's answers
 * come later and need pumpUntil. Simulator contents and faults meant for the first contact are
 * therefore set before the node is appended. Lost ports, silence and a second device are the ways
 * the tests end or replace a connection.
 */
#include <algorithm>
#include <atomic>

#include "device_services_fixture.h"
#include "state/method_names.h"
#include "testing/log_capture.h"

using namespace ferrin::testing;
using norvane::midi_rpc::RpcDeviceIfc;

namespace
{
// Keeps each announced path in arrival order, repeats included, so has() says that a path was
// announced at least once, not how often.
struct DataAnnouncements : ListingCacheIfc::Listener
{
    std::vector<juce::String> paths;
    void dataListingChanged (const juce::String& path, const std::vector<DataListingEntry>&) override { paths.push_back (path); }
    bool has (const juce::String& path) const { return std::find (paths.begin(), paths.end(), path) != paths.end(); }
};

struct DeviceServicesE2E : VirtualPortsFixture
{
    juce::ValueTree devices { IDs::DEVICES };
    // Declared after the tree, so it is destroyed before it and before the simulator and port
    // backend in the base class.
    std::unique_ptr<DeviceServices> services = std::make_unique<DeviceServices> (devices);
};
} // namespace

TEST_F (DeviceServicesE2E, AddedNodeConnectsFillsTheNodeAndListsTheDataStore)
{
    sim.setSlot ("/projects", 1, { "Song", { 1, 2, 3 } });
    sim.setSlot ("/soundbanks/Bank A", 0, { "Pad", { 4 } });
    DataAnnouncements announced;
    services->cache.addListener (&announced);

    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    const int index = node[IDs::deviceIndex];
    // No pumping needed: the registry has added its device by the time appendChild returns.
    EXPECT_TRUE (services->registry.hasDevice (index));

    ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected] && node.hasProperty (IDs::guid) && node.hasProperty (IDs::osVersion)
                                      && node[IDs::storageTotalBytes].toString() != "0"; }));
    EXPECT_FALSE ((bool) node[IDs::tryConnect]);
    EXPECT_EQ (node[IDs::name].toString(), "Simulated Device");
    EXPECT_NE ((int) node[IDs::productType], 0);
    EXPECT_EQ (node[IDs::osVersion].toString(), "1.0.0");
    // Held as decimal text: 0x5EED0001 reads 1592590337, and the storage total below reads
    // 268435456.
    EXPECT_EQ (node[IDs::guid].toString(), juce::String (0x5EED0001u));
    EXPECT_EQ (node[IDs::storageTotalBytes].toString(), juce::String (256 * 1024 * 1024));
    for (const auto& method : rpcMethodIds)
        EXPECT_TRUE (node.hasProperty (method)) << method.toString();
    EXPECT_TRUE ((bool) node[IDs::dataList]);

    // The last path lies two levels below the root, so its announcement shows that the listing
    // descended through "/soundbanks".
    ASSERT_TRUE (pumpUntil ([&] { return announced.has ("/") && announced.has ("/projects") && announced.has ("/soundbanks/Bank A"); }));
    EXPECT_EQ (services->cache.getCurrentDeviceIndex(), index);
    const auto projects = services->cache.getDataListing ("/projects");
    const auto song = std::find_if (projects.begin(), projects.end(), [] (const auto& e) { return e.slot == 1; });
    ASSERT_NE (song, projects.end());
    EXPECT_EQ (song->name, "Song");
    EXPECT_TRUE (song->readable && song->writable);
    services->cache.removeListener (&announced);
}

TEST_F (DeviceServicesE2E, UnpluggingRemovesTheNodeAndRetiresTheDeviceOnTheMessageThread)
{
    // The ports exist before the poller's first pass: a pass reads inputs and outputs one after
    // the other, and ports made between the two would look to the pingers like a device whose
    // input had vanished, and the node would be removed before it ever connected.
    auto node = simulatorNode();
    DevicePoller ports (10);
    ports.addListener (&services->pingers);
    ports.startThread();

    devices.appendChild (node, nullptr);
    const int index = node[IDs::deviceIndex];
    ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));

    // The weak pointer watches the device's lifetime without extending it; the locked copy plays a
    // job that still uses the device after the unplugging.
    std::weak_ptr<RpcDeviceIfc> watched = services->registry.getDevice (index);
    auto heldByAJob = watched.lock();
    ASSERT_NE (heldByAJob, nullptr);

    sim.setPresent (false);
    ASSERT_TRUE (pumpUntil ([&] { return devices.getNumChildren() == 0; }));
    // Removing a node reaches the other services within the same call, so once the tree is empty
    // their state can be checked without further pumping.
    EXPECT_FALSE (services->registry.hasDevice (index));
    EXPECT_EQ (services->cache.getCurrentDeviceIndex(), 0);
    EXPECT_FALSE (services->pingers.hasPoller (index));

    // Stopped, but still shared: the graveyard keeps it until the job lets go.
    ASSERT_TRUE (pumpUntil ([&] { return heldByAJob->isStopped(); }));
    // Two more passes, for instance from 5 to 7, contain at least one that ran in full after the
    // device stopped, so a size of 1 means the graveyard had its chance and kept the device.
    const int passes = services->registry.graveyardPasses();
    ASSERT_TRUE (pumpUntil ([&] { return services->registry.graveyardPasses() >= passes + 2; }));
    EXPECT_EQ (services->registry.graveyardSize(), 1u);
    heldByAJob.reset();
    ASSERT_TRUE (pumpUntil ([&] { return watched.expired(); }));
    EXPECT_EQ (services->registry.graveyardSize(), 0u);
    ports.removeListener (&services->pingers);
}

TEST_F (DeviceServicesE2E, SilentDeviceGetsNoResponse)
{
    // 0x01 is the deviceInfo call; failing every occurrence keeps a retry from connecting after
    // all.
    sim.addFault (0x01, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return node[IDs::errorMessage].toString() == "No response"; }));
    EXPECT_FALSE ((bool) node[IDs::connected]);
    EXPECT_FALSE ((bool) node[IDs::tryConnect]);
    const int index = node[IDs::deviceIndex];
    EXPECT_TRUE (pumpUntil ([&] { return ! services->pingers.isPollerRunning (index); }));
}

TEST_F (DeviceServicesE2E, DeviceThatFallsSilentWhileItsPortsStayIsNoLongerConnected)
{
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));

    // No DevicePoller runs in this test, so the missing answers are the only sign that the device
    // is gone.
    sim.addFault (0x01, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);
    ASSERT_TRUE (pumpUntil ([&] { return node[IDs::errorMessage].toString() == "No response"; }, 15000));
    EXPECT_FALSE ((bool) node[IDs::connected]);
}

TEST_F (DeviceServicesE2E, EngineNodeConnectsThroughTheSocket)
{
    // This node carries a port number instead of MIDI port information, and its device index is
    // derived from that number.
    auto node = engineDeviceNode (sim.socket().port());
    devices.appendChild (node, nullptr);
    EXPECT_TRUE (services->registry.hasDevice (node[IDs::deviceIndex]));
    ASSERT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));
    EXPECT_EQ (node[IDs::name].toString(), "Simulated Device");
}

TEST_F (DeviceServicesE2E, ConnectingAnotherDeviceDropsTheListingsOfThePreviousOne)
{
    sim.setSlot ("/projects", 1, { "Song", { 1 } });
    auto first = simulatorNode();
    devices.appendChild (first, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return services->cache.hasListing (2, "/projects"); }));

    DeviceSimulator other;
    auto& otherPorts = other.midiPort (*backend, "Other Device").ports();
    auto second = midiDeviceNode (otherPorts.getInputInfo(), otherPorts.getOutputInfo());
    devices.appendChild (second, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return services->cache.getCurrentDeviceIndex() == (int) second[IDs::deviceIndex]; }));
    // The new device may have listed its own projects already: only the song tells the two apart.
    const auto projects = services->cache.getDataListing ("/projects");
    // none_of also holds for an empty list, which covers the moment before the new device's own
    // listing arrives.
    EXPECT_TRUE (std::none_of (projects.begin(), projects.end(), [] (const auto& e) { return e.name == "Song"; }));
    EXPECT_TRUE (pumpUntil ([&] { return services->cache.hasListing (2, "/"); }));
}
