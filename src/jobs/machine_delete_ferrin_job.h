#pragma once

#include <memory>

#include "jobs/device_ferrin_job.h"

// Deletes a file or a whole folder on a device, one request per entry: the contents of each folder
// before the folder, the task's source last. The file system is the sample one whenever the device
// deletes sample files there, the raw one otherwise, whatever the path.
class MachineDeleteFerrinJob : public DeviceFerrinJob
{
public:
    MachineDeleteFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~MachineDeleteFerrinJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    void collectSampleFolder (RpcDeviceIfc& device, const juce::String& folder, int location);
    void collectRawFolder (RpcDeviceIfc& device, const juce::String& folder, int location);
    void collectFolder (RpcDeviceIfc& device, bool rawFileSystem, const juce::String& folder, int location, int depth);
    [[nodiscard]] bool deleteSampleItems (RpcDeviceIfc& device);
    [[nodiscard]] bool deleteRawItems (RpcDeviceIfc& device);
    [[nodiscard]] bool deleteItems (RpcDeviceIfc& device, bool rawFileSystem);

    juce::Array<Locurl> items;
    norvane::midi_rpc::RpcCallResult lastResult { false, {} };
    bool isDirectory = false;
    // A listing failed because the device went away: nothing more is collected.
    bool connectionLost = false;
    // Why a folder could not be listed; nothing is deleted then.
    juce::String listingFault;
};
