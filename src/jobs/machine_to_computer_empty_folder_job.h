#pragma once

#include <memory>
#include <utility>

#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// Splits a device folder's path (without its leading "/") into what the computer folder already
// ends with and what is left to create below it: when the folder's text ends with the device
// path's first component (a plain, case-sensitive text comparison), that component is not
// repeated. Returns (folder, remainder); the remainder starts with "/" when a component was
// dropped and more follows. Only the first component is tried: with "/" on both sides a longer
// prefix could match a folder the user chose inside the copied tree and leave nothing to create.
std::pair<juce::String, juce::String> mergeDevicePath (const juce::String& folder, const juce::String& devicePart);

// Creates a folder that had no entries where a folder copy puts it, so that empty folders survive
// the copy. Task kind 9; the source is the empty folder. Its destination on the computer is either
// the folder to create, given by its own path (no name), or, for a device folder, a folder the
// user chose, below which the device folder's path is rebuilt. On a device the destination is the
// folder to create, made with the folders above it on the file system the device's copies use.
class MachineToComputerEmptyFolderFerrinJob : public FerrinJob
{
public:
    MachineToComputerEmptyFolderFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~MachineToComputerEmptyFolderFerrinJob() override;

    const juce::String& getDestinationPath() const { return destinationPath; }

protected:
    bool prepare() override;
    bool doWork() override;

private:
    juce::String sourcePath;
    juce::String destinationPath;
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> device; // the device side, when there is one
    DeviceCollectionIfc& registry;
};
