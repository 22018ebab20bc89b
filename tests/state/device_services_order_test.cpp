/*
 * Pins the order in which registry, pollers and cache react to a device node being added and
 * removed. Probes sit between the services as further listeners on the same tree; each logs, at
 * its own turn, which services already know the device, so a service's effect first shows in the
 * probe behind it. The resulting log is compared line by line.
 */
#include "device_services_fixture.h"

using namespace ferrin::testing;

namespace
{
struct Interleaved;

// Listens on its own DEVICES handle and notes what the services already know when it is called.
struct Probe : juce::ValueTree::Listener
{
    Probe (juce::ValueTree devicesNode, Interleaved& a, juce::String n) : devices (devicesNode), app (a), name (n) { devices.addListener (this); }
    ~Probe() override { devices.removeListener (this); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override;

    juce::ValueTree devices;
    Interleaved& app;
    juce::String name;
};

// Probes interleaved with the services, all created in the application's order.
struct Interleaved
{
    explicit Interleaved (juce::ValueTree d) : devices (d) {}
    juce::ValueTree devices;
    // Declared ahead of the probes, which write to it through their reference.
    std::vector<juce::String> log;
    Probe before { devices, *this, "before" };
    RpcDeviceFactory factory { shortWorkerTiming() };
    DeviceCollection registry { devices, &factory, 20 };
    Probe afterRegistry { devices, *this, "afterRegistry" };
    DevicePingers pingers { devices, registry, shortPollTiming() };
    Probe afterPingers { devices, *this, "afterPingers" };
    ListingCache cache { registry, devices, shortListingTiming() };
    Probe afterCache { devices, *this, "afterCache" };

    // Three columns, one per service: "device poller -" means registered and polled, but not
    // served by the cache.
    juce::String state (int index)
    {
        return juce::String (registry.hasDevice (index) ? "device" : "-") + (pingers.hasPoller (index) ? " poller" : " -")
            + (cache.getCurrentDeviceIndex() == index ? " served" : " -");
    }
};

void Probe::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    app.log.push_back ("add " + name + ": " + app.state (child[IDs::deviceIndex]));
}

void Probe::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    app.log.push_back ("remove " + name + ": " + app.state (child[IDs::deviceIndex]));
}
} // namespace

TEST_F (VirtualPortsFixture, RegistryPollersAndCacheReactToDevicesInCreationOrder)
{
    juce::ValueTree devices (IDs::DEVICES);
    Interleaved app (devices);
    auto node = simulatorNode();

    devices.appendChild (node, nullptr);
    // Being served comes only after the connection, so it is pumped for; the add and remove
    // entries are logged inside the tree calls themselves.
    ASSERT_TRUE (pumpUntil ([&] { return app.cache.getCurrentDeviceIndex() == (int) node[IDs::deviceIndex]; }));
    devices.removeChild (node, nullptr);

    // On adding, the cache column is still empty after the cache's own turn; on removing, it
    // clears within that turn.
    const std::vector<juce::String> expected {
        "add before: - - -",
        "add afterRegistry: device - -",
        "add afterPingers: device poller -",
        "add afterCache: device poller -",
        "remove before: device poller served",
        "remove afterRegistry: - poller served",
        "remove afterPingers: - - served",
        "remove afterCache: - - -",
    };
    EXPECT_EQ (app.log, expected);
}
