#pragma once

// The whole job stack in one object for job tests: the facade with its manager, the device registry
// with its pollers and listing cache on one DEVICES tree, and a device simulator on virtual MIDI
// ports, all with short timings. Create and use it on the message thread (the test's main thread).
//
//     JobStack stack;
//     stack.sim.putSampleFile ("/samples/kick.wav", bytes);
//     const int device = stack.connectSimulator();          // pumps until the node is connected
//     stack.api->clearData (Locurl (device, "/projects", "3", false, 0));
//     pumpUntil ([&] { return stack.manager().getTasks().size() == 1; });
//
// Members are destroyed in reverse order: the facade (which drains both pools) before the registry,
// the registry before the ports.

#include <memory>

#include "device_link/virtual_midi_ports.h"
#include "jobs/ferrin_api.h"
#include "jobs/ferrin_manager.h"
#include "state/device_collection.h"
#include "state/device_pingers.h"
#include "state/listing_cache.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/message_pump.h"
#include "testing/worker_timings.h"

namespace ferrin::testing
{
struct JobStackTiming
{
    // A silent device is given up on after a second, which an answered call never waits.
    norvane::midi_rpc::RpcWorkerTiming worker = unansweredCallGivesUp;
    DevicePingersTiming pollers { 20 };
    ListingCacheTiming listing { 20 };
    int graveyardPeriodMs = 20;
};

class JobStack
{
public:
    // `osUpgradeNeedsConfirm` stands for the user's preference, which the manager hands to its tasks.
    explicit JobStack (JobStackTiming timing = {}, FerrinManager::MakeJob makeJob = {}, bool osUpgradeNeedsConfirm = false);
    ~JobStack();

    // Adds the simulator's DEVICE node and waits until the device is connected; its device index,
    // or 0 when it did not connect.
    int connectSimulator (int timeoutMs = hangBoundMs);
    // Removes every DEVICE node: the device is unplugged.
    void unplug();

    FerrinManager& manager() { return *managerView; }

    // True once every request has been planned, every task made has been listed, and every listed
    // task has ended; false while nothing is listed. Does not pump: call it inside pumpUntil.
    bool allTasksEnded() const;

    std::shared_ptr<norvane::midi_rpc::VirtualMidiPortBackend> backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    norvane::midi_rpc::ScopedMidiPortBackend scopedBackend { backend };
    DeviceSimulator sim;
    juce::ValueTree devices;
    RpcDeviceFactory factory;
    DeviceCollection registry;
    DevicePingers pollers;
    ListingCache cache;
    std::unique_ptr<FerrinAPI> api;

private:
    FerrinManager* managerView = nullptr;
};
} // namespace ferrin::testing
