#pragma once

#include <memory>

#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// The computer file name for a device file: a sound file (".pt-snd") becomes its name with
// ".ptpst"; anything else is the destination's name with ".wav" appended unless it already ends
// in ".wav" (case-sensitive). The device's part of the name is made a safe path component.
juce::String machineToComputerFileName (const Locurl& source, const Locurl& destination);

// Copies one file from a device's file storage into a computer folder (task kind 0, device to
// computer). A device that reads its sample file system delivers audio, written as a WAV file and
// verified against the hash and size the device lists; a device that reads only its raw file
// system delivers bytes, packed into a ".ptpst" preset archive. Nothing is overwritten.
class MachineToComputerCopyFerrinJob : public FerrinJob
{
public:
    MachineToComputerCopyFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~MachineToComputerCopyFerrinJob() override;

    const juce::String& getDestinationPath() const { return destinationPath; }

protected:
    bool prepare() override;
    bool doWork() override;

private:
    [[nodiscard]] bool readSample (norvane::midi_rpc::RpcDeviceIfc& source);
    [[nodiscard]] bool readRaw (norvane::midi_rpc::RpcDeviceIfc& source);
    bool fail (const juce::String& message);

    juce::String sourcePath;
    juce::String destinationPath;
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> device;
    DeviceCollectionIfc& registry;
};
