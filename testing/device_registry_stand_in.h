#pragma once

// A device registry for job tests: a map from device index (the `location` of a device-side
// Locurl) to a device object, with no state tree, port poller or graveyard.
//
//     DeviceSimulator sim;
//     DeviceRegistryStandIn registry;
//     auto device = registry.addSimulatedDevice (5, sim);        // direct front end: fastest
//     auto job = createJob (task->type, task, registry);          // jobs look up index 5
//
//     // End to end over virtual MIDI ports (the backend must be the installed one):
//     auto backend = std::make_shared<VirtualMidiPortBackend>();
//     ScopedMidiPortBackend installed { backend };
//     registry.addSimulatedMidiDevice (6, sim, *backend);
//
// The add* helpers return once the device's handshake has ended. getDevice may be called from any
// thread (jobs call it on the pool thread). Devices are released when removed or with the stand-in;
// end the jobs that use them first.

#include <map>
#include <memory>
#include <mutex>

#include "device_api/rpc_device.h"
#include "device_link/rpc_worker.h"
#include "device_link/virtual_midi_ports.h"
#include "state/device_collection.h"
#include "testing/device_simulator/device_simulator.h"

namespace ferrin::testing
{
class DeviceRegistryStandIn : public DeviceCollectionIfc
{
public:
    using DevicePtr = std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc>;
    using Timing = norvane::midi_rpc::RpcWorkerTiming;

    // A silent device is given up on within about a second.
    static Timing quickTiming() { return { 1, 100, 4 }; }

    ~DeviceRegistryStandIn() override;

    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> getDevice (int deviceIndex) override;
    bool hasDevice (int deviceIndex) override;
    // Removes every device at once, on whatever thread calls it.
    void removeChild() override;

    void add (int deviceIndex, DevicePtr device);
    void remove (int deviceIndex);

    // `deviceTiming`: the device object's own waits (the clean-up's bound among them).
    DevicePtr addSimulatedDevice (int deviceIndex, DeviceSimulator& sim, Timing timing = quickTiming(),
                                  norvane::midi_rpc::RpcDeviceTiming deviceTiming = {});
    // A device object over the given worker (a decorated one, say), once its handshake has ended.
    DevicePtr addDevice (int deviceIndex, std::unique_ptr<norvane::midi_rpc::CommunicationWorkerIfc> worker,
                         norvane::midi_rpc::RpcDeviceTiming deviceTiming = {});
    DevicePtr addSimulatedMidiDevice (int deviceIndex,
                                      DeviceSimulator& sim,
                                      norvane::midi_rpc::VirtualMidiPortBackend& backend,
                                      Timing timing = quickTiming());

    int removeChildCalls() const { return removeChildCount.load(); }

private:
    std::mutex lock;
    std::map<int, DevicePtr> devices;
    std::atomic<int> removeChildCount { 0 };
};
} // namespace ferrin::testing
