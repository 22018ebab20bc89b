/*
 * Checks a task's source and turns the found device into a locked one. Neither step looks the
 * device up: `device` must be set between startPreparingEntries and startWork, or the lock yields
 * null and the job fails.
 */
#include "jobs/device_ferrin_job.h"

// The registry is kept by reference and must outlive the job.
DeviceFerrinJob::DeviceFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r) : FerrinJob (std::move (t)), registry (r) {}

DeviceFerrinJob::~DeviceFerrinJob() = default;

bool DeviceFerrinJob::startPreparingEntries()
{
    if (task->getName().isEmpty())
    {
        setStatus (FerrinTaskStatus::failed, "No location data");
        return false;
    }
    if (task->source.isComputer())
    {
        setStatus (FerrinTaskStatus::failed, "This job copies from a machine");
        return false;
    }
    setStatus (FerrinTaskStatus::preparing, "Preparing delete");
    return true;
}

std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> DeviceFerrinJob::startWork()
{
    setStatus (FerrinTaskStatus::inProgress, {});
    setTaskProgress (0.0f);

    auto locked = device.lock();
    if (locked == nullptr)
        setStatus (FerrinTaskStatus::failed, "Device disconnected");
    return locked;
}

bool DeviceFerrinJob::deviceGone (RpcDeviceIfc& locked)
{
    // One sign is enough; the registry is asked only if the device itself reports nothing.
    return locked.isDeviceLost() || locked.isStopped() || ! registry.hasDevice (task->source.location);
}
