#pragma once

#include <cstdint>
#include <memory>

#include "base/limits.h"
#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// Sends a SysEx file from the computer to a device as raw MIDI, message by message (each from an
// F0 to the next F7). A stop ends the transmission before the next message; a file that holds no
// complete message fails, since nothing would reach the device. Anything but a regular file of at
// most maxFileBytes is refused before it is opened.
class ComputerToMachineSysexFerrinJob : public FerrinJob
{
public:
    ComputerToMachineSysexFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~ComputerToMachineSysexFerrinJob() override;

    // Far above any OS image sent this way; the file is held in memory while it is sent.
    static constexpr int64_t maxFileBytes = ferrin::limits::sysexFileBytes;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    struct Result
    {
        bool ok = false;
        juce::String message;
    };

    juce::String filePath;
    std::weak_ptr<norvane::midi_rpc::RpcDeviceIfc> device;
    Result result;
    DeviceCollectionIfc& registry;
};
