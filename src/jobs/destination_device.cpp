/*
 * Takes a job from its checks to a locked device in two calls. The first hands back a weak
 * pointer, so nothing here keeps the device alive between them; the second tries to lock it and
 * reports the outcome through the job's status.
 */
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

std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> startWorkOnDestinationDevice (FerrinJob& job,
                                                                               const std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc>& device)
{
    job.setStatus (FerrinTaskStatus::inProgress, {});
    const auto& task = job.getTask();
    task->progress = 0.0f;
    task->fireCallbackAsync (&FerrinTask::Listener::progressChanged);

    // The returned shared pointer keeps the device object alive while the caller holds it.
    auto locked = device.lock();
    if (locked == nullptr)
        job.setStatus (FerrinTaskStatus::failed, "Device disconnected");
    return locked;
}
