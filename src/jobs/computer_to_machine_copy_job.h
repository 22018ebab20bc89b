#pragma once

#include <cstdint>
#include <memory>

#include "jobs/device_folder_creation.h"
#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// The path a computer file gets on the device: the destination's name up to its last ".", with
// the source's preset extension kept (compared in lower case) and a trailing ".wav" dropped, under
// the destination's folder.
juce::String computerToMachineDevicePath (const Locurl& source, const Locurl& destination);

// What a sample of `lengthInSamples` at `sampleRate` takes on the device once converted to 48 kHz
// 16-bit with `channels` channels, header included. Worked out in 64 bits: a long file at a low
// rate exceeds 32 bits.
int64_t estimatedDeviceSampleBytes (double sampleRate, int64_t lengthInSamples, int channels);

// Copies one computer file into a device's file storage (task kind 0, computer to device). A
// device with a sample file system gets audio, converted by the device API; a device with only a
// raw file system gets the payload of a sound package as a ".pt-snd" file. Nothing is
// overwritten, free space is checked first, and each write is tried three times.
class ComputerToMachineCopyFerrinJob : public FerrinJob
{
public:
    ComputerToMachineCopyFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~ComputerToMachineCopyFerrinJob() override;

    const juce::String& getDevicePath() const { return devicePath; }

protected:
    bool prepare() override;
    bool doWork() override;

private:
    [[nodiscard]] bool writeSample (norvane::midi_rpc::RpcDeviceIfc& target);
    [[nodiscard]] bool writeRaw (norvane::midi_rpc::RpcDeviceIfc& target);
    // False (status set) when the device says it has less than `bytes` free; a failed query lets
    // the copy go ahead.
    bool hasRoomFor (norvane::midi_rpc::RpcDeviceIfc& target, int64_t bytes);
    bool fail (const juce::String& message);
    // The failure text of a source file that is no longer there, naming it.
    juce::String sourceGone() const;
    // A failed write's text, with what the device's listings tell about why it refused the file.
    juce::String refusalExplained (norvane::midi_rpc::RpcDeviceIfc& target, const juce::String& failure, const juce::String& path,
                                   DeviceFileSystem fileSystem);

    juce::String sourcePath;
    juce::String devicePath;
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> device;
    DeviceCollectionIfc& registry;
};
