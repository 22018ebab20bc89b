/*
 * Registers one simulated device directly and one behind virtual MIDI ports, and expects lookup
 * and ping to work alike for both. An index without a device gives an expired pointer.
 */
#include <gtest/gtest.h>

#include "device_link/virtual_midi_ports.h"
#include "testing/device_registry_stand_in.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;

TEST (DeviceRegistryStandIn, LooksUpSimulatedDevicesByIndex)
{
    DeviceSimulator direct;
    DeviceSimulator overPorts;
    auto backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    // Declared before the registry, so the backend is still installed while the registry and its
    // devices are destroyed.
    norvane::midi_rpc::ScopedMidiPortBackend installed { backend };

    DeviceRegistryStandIn registry;
    registry.addSimulatedDevice (5, direct);
    registry.addSimulatedMidiDevice (6, overPorts, *backend);

    for (const int index : { 5, 6 })
    {
        SCOPED_TRACE (index);
        EXPECT_TRUE (registry.hasDevice (index));
        auto device = registry.getDevice (index).lock();
        ASSERT_NE (device, nullptr);
        norvane::MidiRpcPingResponse::DeviceInfo info;
        EXPECT_TRUE (device->pingDevice (info).ok);
        EXPECT_EQ (info.name, "Simulated Device");
    }
    EXPECT_FALSE (registry.hasDevice (7));
    EXPECT_TRUE (registry.getDevice (7).expired());

    registry.remove (5);
    EXPECT_TRUE (registry.getDevice (5).expired());
    // Takes no index, yet device 6 is gone afterwards; the earlier remove (5) does not add to its
    // call count.
    registry.removeChild();
    EXPECT_FALSE (registry.hasDevice (6));
    EXPECT_EQ (registry.removeChildCalls(), 1);
}
