#pragma once

#include <memory>

#include "device_api/rpc_device_ifc.h"
#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// Deletes a file or a whole folder on a device, one request per entry: the contents of each folder
// before the folder, the task's source last. The file system is the sample one whenever the device
// deletes sample files there, the raw one otherwise, whatever the path.
class MachineDeleteFerrinJob : public FerrinJob
{
public:
    MachineDeleteFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~MachineDeleteFerrinJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    using RpcDeviceIfc = norvane::midi_rpc::RpcDeviceIfc;

    void collectSampleFolder (RpcDeviceIfc& device, const juce::String& folder, int location);
    void collectRawFolder (RpcDeviceIfc& device, const juce::String& folder, int location);
    void collectFolder (RpcDeviceIfc& device, bool rawFileSystem, const juce::String& folder, int location, int depth);
    bool deleteSampleItems (RpcDeviceIfc& device);
    bool deleteRawItems (RpcDeviceIfc& device);
    bool deleteItems (RpcDeviceIfc& device, bool rawFileSystem);

    std::weak_ptr<RpcDeviceIfc> device;
    juce::Array<Locurl> items;
    norvane::midi_rpc::RpcCallResult lastResult { false, {} };
    bool isDirectory = false;
    DeviceCollectionIfc& registry;
    // A listing failed because the device went away: nothing more is collected.
    bool connectionLost = false;
};
