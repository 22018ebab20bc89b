#pragma once

#include <memory>

#include "device_api/rpc_device_ifc.h"
#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// The base of the jobs that delete, move and change entries on the device that the task's source
// names: the registry they find it in, the device once found, and the steps they share.
class DeviceFerrinJob : public FerrinJob
{
public:
    ~DeviceFerrinJob() override;

protected:
    using RpcDeviceIfc = norvane::midi_rpc::RpcDeviceIfc;

    DeviceFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);

    // The first steps of preparing a delete or a move: the source must have a name and lie on a
    // device. Status 1 "Preparing delete", or false with the job failed.
    [[nodiscard]] bool startPreparingEntries();
    // The first steps of the work: status 2, progress 0 and the device locked; nothing, with the job
    // failed "Device disconnected", once it has gone.
    std::shared_ptr<RpcDeviceIfc> startWork();
    // The device stopped answering, lost its link or was taken out of the registry (which happens
    // before it is stopped): a request that failed will not be the last to fail.
    bool deviceGone (RpcDeviceIfc& locked);

    std::weak_ptr<RpcDeviceIfc> device;
    DeviceCollectionIfc& registry;
};
