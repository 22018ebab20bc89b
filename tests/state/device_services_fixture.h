#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "device_link/virtual_midi_ports.h"
#include "state/device_collection.h"
#include "state/device_identity.h"
#include "state/device_pingers.h"
#include "state/identifiers.h"
#include "state/listing_cache.h"
#include "testing/device_nodes.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/device_simulator/midi_front_end.h"
#include "testing/device_simulator/socket_front_end.h"
#include "testing/message_pump.h"
#include "testing/worker_timings.h"

namespace ferrin::testing
{
// Short device timings: a call to a silent device is given up after a second, which an answered
// call never waits; the pollers and the listing cache look again every 20 ms.
inline norvane::midi_rpc::RpcWorkerTiming shortWorkerTiming() { return unansweredCallGivesUp; }
inline DevicePingersTiming shortPollTiming() { return { 20 }; }
inline ListingCacheTiming shortListingTiming() { return { 20 }; }

inline juce::ValueTree engineDeviceNode (int port)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::transportProtocol, "Engine", nullptr);
    node.setProperty (IDs::hostPort, port, nullptr);
    node.setProperty (IDs::deviceIndex, engineDeviceUid ("127.0.0.1", port, -1), nullptr);
    node.setProperty (IDs::tryConnect, true, nullptr);
    return node;
}

// A simulator on virtual MIDI ports that the process's port layer lists.
struct VirtualPortsFixture : ::testing::Test
{
    std::shared_ptr<norvane::midi_rpc::VirtualMidiPortBackend> backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    norvane::midi_rpc::ScopedMidiPortBackend scopedBackend { backend };
    DeviceSimulator sim;

    juce::ValueTree simulatorNode()
    {
        auto& ports = sim.midiPort (*backend).ports();
        return midiDeviceNode (ports.getInputInfo(), ports.getOutputInfo());
    }
};

// The device services in the order the application creates them, each on its own DEVICES handle.
struct DeviceServices
{
    explicit DeviceServices (juce::ValueTree devicesNode) : devices (devicesNode) {}
    juce::ValueTree devices;
    RpcDeviceFactory factory { shortWorkerTiming(), { 1000 } };
    DeviceCollection registry { devices, &factory, 20 };
    DevicePingers pingers { devices, registry, shortPollTiming() };
    ListingCache cache { registry, devices, shortListingTiming() };
};
} // namespace ferrin::testing
