/*
 * Runs one data slot request in two steps. The prepare step finds the device, converts the paths
 * to device text and refuses what the device does not support; for a copy or a move it also looks
 * at both slots. The work step sends the request with the paths kept from prepare, so prepare must
 * have succeeded first. The four job classes differ only in the Operation they pass, which each
 * switch and test here branches on.
 */
#include "jobs/machine_data_slot_jobs.h"

#include "base/log.h"
#include "device_api/device_charset.h"
#include "jobs/device_job_routines.h"

namespace
{
using norvane::midi_rpc::RpcCallResult;

constexpr uint32_t slotEntryKind = 2;
constexpr uint16_t readableFlag = 0x0002;
constexpr uint16_t writableSlotFlag = 0x0004;

// The blocking call's result, failed as well when the device answered with a refusal: the device
// API hands some answers through whatever their status byte says.
RpcCallResult withAnswer (RpcCallResult result, const norvane::rpc::OkOrMessageReply::Data& answer)
{
    // A call that failed by itself keeps its own error, as the answer record may then never have
    // been filled in. Only a call that went through is judged by the answer.
    if (result.ok && answer.ok == 0)
        return { false, deviceText (answer.message) };
    return result;
}

juce::String slotText (const char* format, const DataListEntry& entry)
{
    // The format must hold exactly one %d; the cast gives the variable argument the int that %d
    // reads.
    return juce::String::formatted (format, static_cast<int> (entry.slot));
}
} // namespace

MachineDataSlotFerrinJob::MachineDataSlotFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r, Operation o)
    : DeviceFerrinJob (std::move (t), r), operation (o)
{
}

MachineDataSlotFerrinJob::~MachineDataSlotFerrinJob() = default;

MachineCopyFerrinJob::MachineCopyFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : MachineDataSlotFerrinJob (std::move (t), r, Operation::copy)
{
}

MachineMoveFerrinJob::MachineMoveFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : MachineDataSlotFerrinJob (std::move (t), r, Operation::move)
{
}

MachineSwapFerrinJob::MachineSwapFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : MachineDataSlotFerrinJob (std::move (t), r, Operation::swap)
{
}

MachineClearFerrinJob::MachineClearFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : MachineDataSlotFerrinJob (std::move (t), r, Operation::clear)
{
}

bool MachineDataSlotFerrinJob::prepare()
{
    const auto& source = task->source;
    if (operation == Operation::clear && source.isComputer())
    {
        setStatus (FerrinTaskStatus::failed, "This job clears machine entry, path suggests it's a computer file path.");
        return false;
    }
    setStatus (FerrinTaskStatus::preparing, "Preparing Data");

    sourcePath = toDeviceCharset (source.getFullPath());
    // A clear has no destination, so destinationPath stays empty and is not sent.
    if (operation != Operation::clear)
        destinationPath = toDeviceCharset (task->destination.getFullPath());

    device = registry.getDevice (source.location);
    // The device can still go away between this test and the lock below, which is why the lock's
    // result is tested separately.
    if (device.expired())
    {
        setStatus (FerrinTaskStatus::failed, "Couldn't connect to device");
        return false;
    }
    const auto locked = device.lock();
    if (locked == nullptr)
    {
        // A swap or a clear leaves this to the work step, which fails with "Device disconnected".
        if (operation == Operation::swap || operation == Operation::clear)
            return true;
        setStatus (FerrinTaskStatus::failed, "Device unavailable");
        return false;
    }

    if (! isSupported (*locked))
    {
        setStatus (FerrinTaskStatus::failed, "Operation not supported by device.");
        return false;
    }
    // The slot lookups below need the listing. A clear makes no lookup, so it is let through
    // without it.
    if (operation != Operation::clear && ! locked->isDataListSupported())
    {
        setStatus (FerrinTaskStatus::failed, "Listing operation not supported by device.");
        return false;
    }

    try
    {
        // When checkSlots returns false it has already set the failed status with its reason, so
        // nothing is added here.
        if ((operation == Operation::copy || operation == Operation::move) && ! checkSlots (*locked))
            return false;
        if (operation == Operation::swap)
        {
            // A swap looks up the source's name for the task's title only. Neither slot is
            // checked, and whether the swap is possible is left to the device's answer.
            const auto name = slotEntryName (source, *locked, [this] { return shouldStop(); });
            task->setName (source.getFullPath() + " (" + name + ")");
        }
    }
    catch (const std::exception& e)
    {
        // The lookup could not be sent: the device went away while the job waited.
        ferrin::log::error ("Data slot job, looking up the slots failed: {}", e.what());
        setStatus (FerrinTaskStatus::failed, e.what());
        return false;
    }
    // A lookup cut short by a cancel gave an empty record, which proves nothing about the slot.
    if (shouldStop())
    {
        setStatus (FerrinTaskStatus::failed, "Cancelled");
        return false;
    }
    return true;
}

bool MachineDataSlotFerrinJob::isSupported (RpcDeviceIfc& d) const
{
    switch (operation)
    {
        case Operation::copy: return d.isDataCopySupported();
        case Operation::move: return d.isDataMoveSupported();
        case Operation::swap: return d.isDataSwapSupported();
        case Operation::clear: return d.isDataClearSupported();
    }
    return false;
}

// Looks at the destination before the source and stops at the first reason to refuse. A record of
// another kind than slotEntryKind is not judged here: the request goes out and the device's answer
// decides.
bool MachineDataSlotFerrinJob::checkSlots (RpcDeviceIfc& d)
{
    const auto stopTest = [this] { return shouldStop(); };

    const auto destination = slotEntry (task->destination, d, stopTest);
    if (destination.kind == slotEntryKind)
    {
        // Occupied is tested before write protected, so a slot that is both is reported as taken.
        if (destination.inUse)
        {
            setStatus (FerrinTaskStatus::failed, slotText ("Slot %d already taken", destination));
            return false;
        }
        // The flags are single bits tested by mask: 0x0006 & 0x0004 is not zero and passes, while
        // 0x0002 & 0x0004 is zero and counts as write protected.
        if ((destination.flags & writableSlotFlag) == 0)
        {
            setStatus (FerrinTaskStatus::failed, slotText ("Slot %d is write protected", destination));
            return false;
        }
    }
    if (shouldStop())
        return true; // prepare ends it as cancelled, without asking about the source

    const auto source = slotEntry (task->source, d, stopTest);
    if (source.kind == slotEntryKind)
    {
        if (! source.inUse)
        {
            setStatus (FerrinTaskStatus::failed, slotText ("Slot %d doesn't have any data to move", source));
            return false;
        }
        if ((source.flags & readableFlag) == 0)
        {
            setStatus (FerrinTaskStatus::failed, slotText ("Slot %d is cannot be read.", source));
            return false;
        }
        // The name is converted back from device text for display, giving a title such as
        // "/folder/12 (Kick)". When the record is of another kind, the task keeps the name it had.
        task->setName (task->source.getFullPath() + " (" + fromDeviceCharset (source.name) + ")");
    }
    return true;
}

bool MachineDataSlotFerrinJob::doWork()
{
    // The device is locked again, since it may have gone since prepare. The returned pointer is
    // held until the end of the function, which keeps the device alive during the blocking
    // request.
    const auto locked = startWork();
    if (locked == nullptr)
        return false;

    const auto result = sendRequest (*locked);
    // This one test covers both a failed call and a refusal by the device, because sendRequest
    // merges them. The error is then shown as the task's status.
    if (! result.ok)
    {
        logFailure (result.error);
        setStatus (FerrinTaskStatus::failed, result.error);
        return false;
    }
    // With a single request there are no steps to report in between, so progress goes straight to
    // full, and only after success.
    setTaskProgress (1.0f);
    setStatus (FerrinTaskStatus::done, {});
    return true;
}

// Sends the request for the operation and blocks until the call returns. The answer must be handed
// to withAnswer afterwards, or a refusal could pass as success.
RpcCallResult MachineDataSlotFerrinJob::sendRequest (RpcDeviceIfc& d) const
{
    norvane::rpc::OkOrMessageReply::Data answer; // the record of all four answers
    RpcCallResult result;
    switch (operation)
    {
        case Operation::copy: result = d.dataCopy (sourcePath, destinationPath, answer); break;
        case Operation::move: result = d.dataMove (sourcePath, destinationPath, answer); break;
        case Operation::swap: result = d.dataSwap (sourcePath, destinationPath, answer); break;
        case Operation::clear: result = d.dataClear (sourcePath, answer); break;
    }
    return withAnswer (result, answer);
}

// The paths are logged as the device text that was sent, not as the text shown to the user.
void MachineDataSlotFerrinJob::logFailure (const juce::String& error) const
{
    switch (operation)
    {
        case Operation::copy: ferrin::log::error ("Could not copy from {} to {}, error: {}", sourcePath, destinationPath, error); break;
        case Operation::move: ferrin::log::error ("Could not move from {} to {}, error: {}", sourcePath, destinationPath, error); break;
        case Operation::swap: ferrin::log::error ("Could not swap from {} to {}, error: {}", sourcePath, destinationPath, error); break;
        case Operation::clear: ferrin::log::error ("Could not clear {}, error: {}", sourcePath, error); break;
    }
}
