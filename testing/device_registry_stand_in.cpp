/*
 * Keeps devices in a map behind a mutex and hands them out by index as weak pointers, so a job
 * that holds only such a pointer does not keep a removed device alive. Removal takes a device out
 * under the lock and stops it once the lock is released. The helpers that build a device wait on
 * its handshake before it enters the map.
 */
#include "testing/device_registry_stand_in.h"

#include "device_api/rpc_device.h"
#include "testing/message_pump.h"

namespace ferrin::testing
{
DeviceRegistryStandIn::~DeviceRegistryStandIn()
{
    removeChild();
}

std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> DeviceRegistryStandIn::getDevice (int deviceIndex)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = devices.find (deviceIndex);
    if (found == devices.end())
        return {};
    return found->second;
}

bool DeviceRegistryStandIn::hasDevice (int deviceIndex)
{
    const std::lock_guard<std::mutex> guard (lock);
    return devices.count (deviceIndex) > 0;
}

void DeviceRegistryStandIn::removeChild()
{
    ++removeChildCount;
    // Swapped out first, so getDevice and hasDevice find an empty map, and are not held up, while
    // the devices stop.
    decltype (devices) removed;
    {
        const std::lock_guard<std::mutex> guard (lock);
        removed.swap (devices);
    }
    for (auto& [index, device] : removed)
        device->stop();
}

void DeviceRegistryStandIn::add (int deviceIndex, DevicePtr device)
{
    const std::lock_guard<std::mutex> guard (lock);
    // A device already at this index is replaced.
    devices[deviceIndex] = std::move (device);
}

void DeviceRegistryStandIn::remove (int deviceIndex)
{
    DevicePtr removed;
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = devices.find (deviceIndex);
        if (found == devices.end())
            return;
        // Moved out so that the device outlives its map entry until stop() returns.
        removed = std::move (found->second);
        devices.erase (found);
    }
    removed->stop();
}

DeviceRegistryStandIn::DevicePtr DeviceRegistryStandIn::addSimulatedDevice (int deviceIndex, DeviceSimulator& sim, Timing timing,
                                                                            norvane::midi_rpc::RpcDeviceTiming deviceTiming)
{
    return addDevice (deviceIndex, sim.connectDirect (timing), deviceTiming);
}

DeviceRegistryStandIn::DevicePtr DeviceRegistryStandIn::addSimulatedMidiDevice (int deviceIndex,
                                                                                DeviceSimulator& sim,
                                                                                norvane::midi_rpc::VirtualMidiPortBackend& backend,
                                                                                Timing timing)
{
    return addDevice (deviceIndex, sim.connectMidi (backend, timing));
}

DeviceRegistryStandIn::DevicePtr DeviceRegistryStandIn::addDevice (int deviceIndex,
                                                                   std::unique_ptr<norvane::midi_rpc::CommunicationWorkerIfc> worker,
                                                                   norvane::midi_rpc::RpcDeviceTiming deviceTiming)
{
    auto device = std::make_shared<norvane::midi_rpc::RpcDevice> (std::move (worker), deviceTiming);
    // The device joins the map only after this wait, so a job cannot look it up during the wait.
    waitUntil ([&] { return ! device->isHandshakeRunning(); });
    // The map and the caller share the device, so it lives on after removal while the caller holds
    // it.
    add (deviceIndex, device);
    return device;
}
} // namespace ferrin::testing
