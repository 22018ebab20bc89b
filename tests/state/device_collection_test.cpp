/*
 * Drives a DeviceCollection mainly through the DEVICES tree: appending a node makes it ask the
 * factory for a device, and removing or replacing the node retires that device to the graveyard. A
 * retired device is stopped at once but stays parked while anyone else shares it; timer passes,
 * which run as the message loop is pumped, release it afterwards. The tests therefore watch
 * lifetimes through weak_ptr, keep a locked shared_ptr where a device must stay parked, and call
 * pumpUntil before expecting one to be gone. RecordingFactory notes each request and builds the
 * devices on the fixture's simulator.
 */
#include <thread>

#include "device_services_fixture.h"
#include "testing/log_capture.h"

using namespace ferrin::testing;
using norvane::midi_rpc::RpcDeviceIfc;

namespace
{
// Builds real devices over the simulator (direct link) and records how it was asked.
struct RecordingFactory : RpcDeviceFactoryIfc
{
    // Borrowed, not owned: the simulator has to outlive the factory.
    DeviceSimulator& sim;
    explicit RecordingFactory (DeviceSimulator& s) : sim (s) {}
    std::vector<juce::String> calls;
    bool throwOnCreate = false;

    // Opens a new direct link on each call, so two nodes for the same simulator still get two
    // distinct devices.
    std::shared_ptr<RpcDeviceIfc> make()
    {
        if (throwOnCreate)
            throw std::runtime_error ("cannot open");
        return std::make_shared<norvane::midi_rpc::RpcDevice> (sim.connectDirect (shortWorkerTiming()));
    }
    // The port identifiers are only recorded; the device made here talks to the simulator without
    // going through them.
    std::shared_ptr<RpcDeviceIfc> createMidiDevice (const juce::MidiDeviceInfo& in, const juce::MidiDeviceInfo& out) override
    {
        calls.push_back ("midi " + in.identifier + " " + out.identifier);
        return make();
    }
    std::shared_ptr<RpcDeviceIfc> createEngineDevice (const juce::String& host, int port) override
    {
        calls.push_back ("engine " + host + " " + juce::String (port));
        return make();
    }
};

struct DeviceCollectionTest : VirtualPortsFixture
{
    juce::ValueTree devices { IDs::DEVICES };
    RecordingFactory factory { sim };
    // Declared last so that it is destroyed first, while the factory it points to and the tree
    // still exist. Held by pointer so that a test can destroy it early.
    std::unique_ptr<DeviceCollection> registry = std::make_unique<DeviceCollection> (devices, &factory, 20);
};
} // namespace

TEST_F (DeviceCollectionTest, MidiNodeWithPresentPortsGetsOneDeviceUnderItsIndex)
{
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    const int index = node[IDs::deviceIndex];
    ASSERT_EQ (factory.calls.size(), 1u);
    EXPECT_TRUE (registry->hasDevice (index));
    EXPECT_NE (registry->getDevice (index).lock(), nullptr);
    EXPECT_FALSE (registry->hasDevice (index + 1));
    // A lookup that inserted an empty entry, as operator[] of std::map does, would turn the
    // repeated hasDevice check below true.
    EXPECT_TRUE (registry->getDevice (index + 1).expired());
    EXPECT_FALSE (registry->hasDevice (index + 1)) << "looking up adds no entry";
}

TEST_F (DeviceCollectionTest, NodesThatNameNoUsableTransportGetNoDevice)
{
    struct Case
    {
        const char* what;
        // A function, so that each node is built inside the loop.
        std::function<juce::ValueTree()> node;
        bool logsUnknownProtocol;
    };
    const std::vector<Case> cases {
        { "output port absent", [&] { auto n = simulatorNode(); n.setProperty (IDs::midiOutputIdentifier, "gone", nullptr); return n; }, false },
        { "lower-case protocol", [&] { auto n = simulatorNode(); n.setProperty (IDs::transportProtocol, "midi", nullptr); return n; }, true },
        { "engine without port", [&] { auto n = engineDeviceNode (1); n.removeProperty (IDs::hostPort, nullptr); return n; }, false },
    };
    for (const auto& c : cases)
    {
        // Lives for one iteration, so lines logged by one case do not count in the next.
        ScopedLogCapture log;
        auto node = c.node();
        devices.appendChild (node, nullptr);
        EXPECT_TRUE (factory.calls.empty()) << c.what;
        EXPECT_EQ (log.contains (spdlog::level::err, "Unkown protocol: " + node.toXmlString().toStdString()), c.logsUnknownProtocol) << c.what;
        // The count also catches a quiet case that logs some other line.
        EXPECT_EQ (log.sink().lines().size(), c.logsUnknownProtocol ? 1u : 0u) << c.what;
        devices.removeAllChildren (nullptr);
    }
}

TEST_F (DeviceCollectionTest, EngineNodeIsKeyedWithItsDeviceNumberButBuiltFromHostAndPort)
{
    auto node = engineDeviceNode (4711);
    // The 3 is part of the key checked below but does not appear in the factory call, which gets
    // host and port alone.
    node.setProperty (IDs::deviceUID, (juce::int64) 3, nullptr);
    devices.appendChild (node, nullptr);
    ASSERT_EQ (factory.calls, std::vector<juce::String> { "engine 127.0.0.1 4711" });
    EXPECT_TRUE (registry->hasDevice (engineDeviceUid ("127.0.0.1", 4711, 3)));
}

TEST_F (DeviceCollectionTest, FactoryErrorLeavesTheMapUnchanged)
{
    factory.throwOnCreate = true;
    auto node = simulatorNode();
    // The factory throws during this call; an exception that escaped the registry would fail the
    // test right here.
    devices.appendChild (node, nullptr);
    EXPECT_FALSE (registry->hasDevice (node[IDs::deviceIndex]));
}

TEST_F (DeviceCollectionTest, RemovedDeviceIsStoppedParkedAndDestroyedOnlyOnceUnshared)
{
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    const int index = node[IDs::deviceIndex];
    std::weak_ptr<RpcDeviceIfc> watched = registry->getDevice (index);

    std::promise<void> release;
    std::promise<void> holding;
    // Plays a job that still uses the device: it takes a share, reports that it has it, and keeps
    // it until released.
    std::thread job ([&] {
        auto locked = watched.lock();
        holding.set_value();
        release.get_future().wait();
    });
    // Without this wait the node could be removed before the job has its share, and nothing would
    // keep the device parked.
    holding.get_future().wait();

    devices.removeChild (node, nullptr);
    EXPECT_FALSE (registry->hasDevice (index));
    EXPECT_EQ (registry->graveyardSize(), 1u);
    EXPECT_TRUE (watched.lock()->isStopped());
    const int passes = registry->graveyardPasses();
    // Two more passes than counted so far, for instance 3 to 5, show that the timer did look at
    // the parked device and left it alone.
    ASSERT_TRUE (pumpUntil ([&] { return registry->graveyardPasses() >= passes + 2; }));
    EXPECT_FALSE (watched.expired()) << "a job still holds it";

    release.set_value();
    // The job's share ends with its thread, so after the join only the graveyard can still own the
    // device.
    job.join();
    ASSERT_TRUE (pumpUntil ([&] { return watched.expired(); }));
    EXPECT_EQ (registry->graveyardSize(), 0u);
}

TEST_F (DeviceCollectionTest, GraveyardTimerRunsOnlyWhileADeviceIsParked)
{
    EXPECT_FALSE (registry->graveyardTimerRunning()) << "an empty registry";
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    EXPECT_FALSE (registry->graveyardTimerRunning()) << "a live device is not parked";

    // The second round uses the device made by the append at the end of the first, and shows that
    // the timer starts again after it has stopped.
    for (int round = 0; round < 2; ++round)
    {
        std::weak_ptr<RpcDeviceIfc> watched = registry->getDevice (node[IDs::deviceIndex]);
        // Keeps the device parked through the passes below; otherwise the first of them could
        // release it and stop the timer.
        auto held = watched.lock();
        devices.removeChild (node, nullptr);
        EXPECT_TRUE (registry->graveyardTimerRunning()) << "round " << round;
        const int passes = registry->graveyardPasses();
        ASSERT_TRUE (pumpUntil ([&] { return registry->graveyardPasses() >= passes + 2; }));
        EXPECT_TRUE (registry->graveyardTimerRunning()) << "still held, still parked; round " << round;

        held.reset();
        ASSERT_TRUE (pumpUntil ([&] { return watched.expired(); }));
        EXPECT_EQ (registry->graveyardSize(), 0u);
        EXPECT_FALSE (registry->graveyardTimerRunning()) << "stopped at the pass that emptied it; round " << round;
        devices.appendChild (node, nullptr);
    }
}

TEST_F (DeviceCollectionTest, ReplacedDeviceIsRetiredNotReleasedWhileRunning)
{
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    const int index = node[IDs::deviceIndex];
    std::weak_ptr<RpcDeviceIfc> first = registry->getDevice (index);

    // This node leads to the same index, so its device takes over the entry of the first one,
    // whose node is still in the tree.
    devices.appendChild (simulatorNode(), nullptr);
    auto second = registry->getDevice (index).lock();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, first.lock());
    // Needed beside the comparison above, which would also hold if the first device were gone and
    // lock() gave null. No message loop has run since the replacement, so no timer pass can have
    // released it yet.
    ASSERT_FALSE (first.expired()) << "parked, not destroyed on the spot";
    EXPECT_TRUE (first.lock()->isStopped());
    EXPECT_EQ (registry->graveyardSize(), 1u);
    EXPECT_TRUE (pumpUntil ([&] { return first.expired(); }));
}

TEST_F (DeviceCollectionTest, RemoveChildFromAnotherThreadIsPostedNotAwaited)
{
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    // Held here, so the graveyard's timer keeps it parked however late this test looks.
    auto held = registry->getDevice (node[IDs::deviceIndex]).lock();
    ASSERT_NE (held, nullptr);
    std::thread caller ([&] { registry->removeChild(); });
    // This thread pumps no messages while it joins, so a removeChild that waited for the message
    // loop would hang here.
    caller.join();
    // The removal is still only posted: the node stays and the device runs until the pump below
    // delivers it.
    EXPECT_EQ (devices.getNumChildren(), 1);
    EXPECT_FALSE (held->isStopped());
    ASSERT_TRUE (pumpUntil ([&] { return devices.getNumChildren() == 0; }));
    EXPECT_TRUE (held->isStopped());
    EXPECT_EQ (registry->graveyardSize(), 1u);

    std::weak_ptr<RpcDeviceIfc> released = held;
    held.reset();
    ASSERT_TRUE (pumpUntil ([&] { return released.expired(); }));
    EXPECT_EQ (registry->graveyardSize(), 0u);
}

TEST_F (DeviceCollectionTest, DestructionStopsLiveDevicesAndReleasesTheGraveyard)
{
    auto node = simulatorNode();
    devices.appendChild (node, nullptr);
    std::weak_ptr<RpcDeviceIfc> live = registry->getDevice (node[IDs::deviceIndex]);
    auto held = live.lock();
    // Destroys the registry while the test still holds the device, so that its stopped state can
    // be read afterwards.
    registry.reset();
    EXPECT_TRUE (held->isStopped());
    held.reset();
    // Checked without pumping: once the test lets go, no share may be left in the map, the
    // graveyard or a pending message.
    EXPECT_TRUE (live.expired());
}
