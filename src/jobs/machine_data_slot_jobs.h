#pragma once

#include <memory>
#include <string>

#include "jobs/device_ferrin_job.h"

// The jobs that change data slots with one device request each: copy a slot into another, move it,
// swap two slots, clear one. A slot's place is its folder, "/" and its number. Copy and move check
// both slots first (an occupied or write-protected destination, an empty or unreadable source);
// every job reads the device's answer, so that a refusal ends Failed with the device's own text.
class MachineDataSlotFerrinJob : public DeviceFerrinJob
{
public:
    ~MachineDataSlotFerrinJob() override;

protected:
    enum class Operation
    {
        copy,
        move,
        swap,
        clear
    };

    MachineDataSlotFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry, Operation operation);

    bool prepare() override;
    bool doWork() override;

private:
    bool isSupported (RpcDeviceIfc& device) const;
    // Copy and move: false, with the job failed, when a slot rules the request out.
    [[nodiscard]] bool checkSlots (RpcDeviceIfc& device);
    norvane::midi_rpc::RpcCallResult sendRequest (RpcDeviceIfc& device) const;
    void logFailure (const juce::String& error) const;

    const Operation operation;
    std::string sourcePath;      // device text
    std::string destinationPath; // device text; empty for a clear
};

class MachineCopyFerrinJob : public MachineDataSlotFerrinJob
{
public:
    MachineCopyFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
};

class MachineMoveFerrinJob : public MachineDataSlotFerrinJob
{
public:
    MachineMoveFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
};

class MachineSwapFerrinJob : public MachineDataSlotFerrinJob
{
public:
    MachineSwapFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
};

class MachineClearFerrinJob : public MachineDataSlotFerrinJob
{
public:
    MachineClearFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
};
