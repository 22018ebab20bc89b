#pragma once

#include <cstdint>
#include <memory>

#include "device_api/rpc_device_ifc.h"
#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// Saves the sample of one numbered sample slot of a device's data store as a 16-bit mono WAV file
// at 48000 Hz in a computer folder, under the slot's name and beside the files there, never over
// them. Nothing is written before the whole slot has been read and checked.
class MachineToComputerSampleFerrinJob : public FerrinJob
{
public:
    MachineToComputerSampleFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~MachineToComputerSampleFerrinJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    juce::String slotPath;
    juce::String destinationFolder;
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> device;
    DeviceCollectionIfc& registry;
    juce::String sampleName;
    uint32_t expectedSize = 0;
};

// The file name (without extension) for a slot's name: separators, "?" and control characters
// become "_", blanks at both ends go, and nothing left gives "untitled".
juce::String sampleFileNameForSlot (const juce::String& slotName);
