#include "jobs/destination_device.h"

std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> prepareForDestinationDevice (FerrinJob& job, DeviceCollectionIfc& registry)
{
    const auto& task = job.getTask();
    if (task->getName().isEmpty())
    {
        job.setStatus (FerrinTaskStatus::failed, "No location data");
        return {};
    }
    job.setStatus (FerrinTaskStatus::preparing, "Preparing ferrin");

    auto device = registry.getDevice (task->destination.location);
    if (device.expired())
        job.setStatus (FerrinTaskStatus::failed, "Couldn't connect to device");
    return device;
}
