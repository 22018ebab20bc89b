// Two units of one model show the same MIDI port names. What an unplug left open on one (a writer
// of a cut upload, with the clean-up of what it left) belongs to that unit alone: the other never
// receives its closes, deletes or clears, and the first is cleaned up when it comes back.

#include <future>

#include "device_services_fixture.h"

using namespace ferrin::testing;
using norvane::midi_rpc::RpcCallResult;
using norvane::midi_rpc::RpcDeviceIfc;

namespace
{
constexpr uint8_t sampleCloseWriter = 0x41, sampleDeleteFile = 0x20, sampleWriteChunk = 0x46;
constexpr uint8_t dataWritePartial = 0x58, dataWriteClose = 0x59, dataClear = 0x5C;

std::vector<uint8_t> patternBytes (size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes (count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t> (i * 13 + seed);
    return bytes;
}

SimulatorConfig unitWithMachineId (uint32_t machineUid)
{
    SimulatorConfig config;
    config.machineUid = machineUid;
    return config;
}

bool isReady (const std::future<RpcCallResult>& result)
{
    return result.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
}

// One unit on its own port pair, all pairs of the same name.
struct Unit
{
    Unit (norvane::midi_rpc::VirtualMidiPortBackend& backend, uint32_t machineUid) : sim (unitWithMachineId (machineUid)), ports (sim.midiPort (backend).ports()) {}

    // Plugs the unit in and waits until its DEVICE node shows it connected.
    juce::ValueTree plugIn (juce::ValueTree& devices)
    {
        sim.setPresent (true);
        auto node = midiDeviceNode (ports.getInputInfo(), ports.getOutputInfo());
        devices.appendChild (node, nullptr);
        EXPECT_TRUE (pumpUntil ([&] { return (bool) node[IDs::connected]; }));
        return node;
    }

    DeviceSimulator sim;
    norvane::midi_rpc::VirtualMidiPortPair& ports;
};
} // namespace

TEST (TransfersLeftOpenByUnit, AreClosedOnTheirOwnUnitOnly)
{
    auto backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    norvane::midi_rpc::ScopedMidiPortBackend scopedBackend { backend };
    Unit first (*backend, 0x5EED0001);
    Unit second (*backend, 0x5EED0002);
    ASSERT_EQ (first.ports.getInputInfo().name, second.ports.getInputInfo().name);
    ASSERT_EQ (first.ports.getOutputInfo().name, second.ports.getOutputInfo().name);

    // The second unit holds a file and a project at the paths the first unit's uploads go to.
    const auto ownFile = patternBytes (5000, 7);
    const auto ownProject = patternBytes (3000, 9);
    ASSERT_TRUE (second.sim.putSampleFile ("/up.bin", ownFile));
    second.sim.setSlot ("/projects", 3, SimulatedSlot { "Own song", ownProject, SimulatedSlot::readable | SimulatedSlot::writable, true });
    second.sim.setPresent (false);

    juce::ValueTree devices { IDs::DEVICES };
    auto services = std::make_unique<DeviceServices> (devices);

    // The first unit: an upload and a slot upload, cut by the unplug mid-way.
    auto firstNode = first.plugIn (devices);
    {
        const auto device = services->registry.getDevice (firstNode[IDs::deviceIndex]).lock();
        ASSERT_NE (device, nullptr);
        first.sim.addFault (sampleWriteChunk, Fault::lateAnswer (100), 2, FaultPlan::everyOccurrence);
        first.sim.addFault (dataWritePartial, Fault::lateAnswer (100), 2, FaultPlan::everyOccurrence);
        const auto upload = patternBytes (200000, 1);
        auto fileUpload = std::async (std::launch::async, [device, &upload] { return device->writeSampleFile ("/up.bin", upload, {}); });
        auto slotUpload = std::async (std::launch::async, [device, &upload] { return device->writeDataFile ("/projects/3", upload, {}); });
        ASSERT_TRUE (waitUntil ([&] { return first.sim.requestCount (sampleWriteChunk) >= 2 && first.sim.requestCount (dataWritePartial) >= 2; }));
        first.sim.setPresent (false);
        ASSERT_TRUE (pumpUntil ([&] { return isReady (fileUpload) && isReady (slotUpload); }));
        EXPECT_FALSE (fileUpload.get().ok);
        EXPECT_FALSE (slotUpload.get().ok);
    }
    ASSERT_EQ (first.sim.openHandles().size(), 2u); // the unit keeps both writers across the unplug
    devices.removeChild (firstNode, nullptr);
    first.sim.clearFaults();

    // The second unit on ports of the same names: nothing of the first unit's reaches it.
    auto secondNode = second.plugIn (devices);
    for (const auto id : { sampleCloseWriter, sampleDeleteFile, dataWriteClose, dataClear })
        EXPECT_EQ (second.sim.requestCount (id), 0) << "command " << static_cast<int> (id);
    EXPECT_EQ (second.sim.sampleFile ("/up.bin"), ownFile);
    EXPECT_EQ (second.sim.slot ("/projects/3")->content, ownProject);
    EXPECT_EQ (second.sim.slot ("/projects/3")->name, "Own song");
    EXPECT_TRUE (second.sim.openHandles().empty());
    devices.removeChild (secondNode, nullptr);
    second.sim.setPresent (false);

    // The first unit back: its writers are closed, and nothing of the cut uploads is left.
    first.sim.clearRequestLog();
    first.plugIn (devices);
    EXPECT_TRUE (first.sim.openHandles().empty());
    EXPECT_EQ (first.sim.requestCount (sampleCloseWriter), 1);
    EXPECT_EQ (first.sim.requestCount (dataWriteClose), 1);
    EXPECT_FALSE (first.sim.sampleFile ("/up.bin").has_value());
    EXPECT_TRUE (first.sim.slot ("/projects/3")->content.empty());
}
