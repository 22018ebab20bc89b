#pragma once

#include <memory>

#include "device_api/rpc_device_ifc.h"
#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// Puts one computer audio file into an empty numbered sample slot of a device's data store: the
// start of the file (at most five seconds) mixed to mono at 48000 Hz, encoded as a sample block and
// sent inside a checksummed payload. A slot that holds data, or whose emptiness cannot be
// confirmed, is never written.
class ComputerToMachineSampleFerrinJob : public FerrinJob
{
public:
    ComputerToMachineSampleFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~ComputerToMachineSampleFerrinJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    const int deviceIndex;
    const juce::String sourcePath;
    const juce::String slotPath;
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> device;
    DeviceCollectionIfc& registry;
};

// The name a sample block takes from a computer path: the file name without its extension, unless
// the extension's dot is the name's first character.
juce::String sampleNameFromPath (const juce::String& path);
