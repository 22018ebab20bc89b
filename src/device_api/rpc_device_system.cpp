// Storage figures, tempo, the OS-upgrade channel and raw MIDI.

#include "device_api/rpc_device_calls.h"

namespace norvane::midi_rpc
{
namespace
{
// OS images always travel in the SysEx image format.
constexpr const char* osImageFormat = "sysex";
} // namespace

// Not a remote call: the message goes out at once, outside the worker's queue.
bool RpcDevice::sendRawMidi (const juce::MidiMessage& message)
{
    // The null test comes first, so without a worker nothing is sent and the caller gets false.
    // There is no future and no answer to wait for; the returned bool is all the caller learns.
    return worker != nullptr && worker->sendRaw (message);
}

std::future<MidiRpcStorageSpaceResponse::Data> RpcDevice::storageSpaceAsync (MidiRpcStorageSpaceRequest::StorageTypeId storageType)
{
    return callAsyncNoCallback<MidiRpcStorageSpaceRequest, MidiRpcStorageSpaceResponse> (storageType);
}

std::future<MidiRpcTempoReadResponse::Data> RpcDevice::tempoReadAsync()
{
    return callAsyncNoCallback<MidiRpcTempoReadRequest, MidiRpcTempoReadResponse>();
}

// The tempo is passed on as given, with no range check or rounding here, so limits are up to the
// caller.
std::future<MidiRpcTempoWriteResponse::Data> RpcDevice::tempoWriteAsync (MidiRpcTempoWriteRequest::Destination destination, float bpm)
{
    return callAsyncNoCallback<MidiRpcTempoWriteRequest, MidiRpcTempoWriteResponse> (destination, bpm);
}

// The image format is filled in here and is not open to the caller. The size is that of the whole
// image, not of a chunk; upgradeOs announces it before the first write.
std::future<MidiRpcOsUpgradeStartResponse::Data> RpcDevice::osUpgradeStartAsync (uint32_t size, bool option)
{
    return callAsyncNoCallback<MidiRpcOsUpgradeStartRequest, MidiRpcOsUpgradeStartResponse> (size, osImageFormat, option);
}

// The offset counts from the start of the image, while data points at the chunk itself. With
// offset 600 and length 400, data must already point at byte 600 and have 400 readable bytes.
std::future<MidiRpcOsUpgradeWriteResponse::Data> RpcDevice::osUpgradeWriteAsync (int offset, const void* data, uint32_t length)
{
    return callAsyncNoCallback<MidiRpcOsUpgradeWriteRequest, MidiRpcOsUpgradeWriteResponse> (offset, data, length);
}

// Ends the upgrade either way: upgradeOs passes 1 to finish and 0 to abandon.
std::future<MidiRpcOsUpgradeEndResponse::Data> RpcDevice::osUpgradeEndAsync (signed char finish)
{
    return callAsyncNoCallback<MidiRpcOsUpgradeEndRequest, MidiRpcOsUpgradeEndResponse> (static_cast<int8_t> (finish));
}

RpcCallResult RpcDevice::storageSpace (MidiRpcStorageSpaceRequest::StorageTypeId storageType, MidiRpcStorageSpaceResponse::Data& space)
{
    return callBlocking ([&] { return storageSpaceAsync (storageType); }, space, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::tempoRead (MidiRpcTempoReadResponse::Data& tempo)
{
    return callBlocking ([&] { return tempoReadAsync(); }, tempo, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::tempoWrite (MidiRpcTempoWriteRequest::Destination destination, float bpm, MidiRpcTempoWriteResponse::Data& written)
{
    return callBlocking ([&] { return tempoWriteAsync (destination, bpm); }, written, BlockingKind::passThrough);
}

// A good result means only that the call went through. Whether the device accepted the image is in
// the status of started, which upgradeOs checks next.
RpcCallResult RpcDevice::osUpgradeStart (uint32_t size, bool option, MidiRpcOsUpgradeStartResponse::Data& started)
{
    return callBlocking ([&] { return osUpgradeStartAsync (size, option); }, started, BlockingKind::passThrough);
}

// The answer's received count decides where the next write begins, so writes have to go one at a
// time, each after the answer to the one before.
RpcCallResult RpcDevice::osUpgradeWrite (int offset, const void* data, uint32_t length, MidiRpcOsUpgradeWriteResponse::Data& written)
{
    return callBlocking ([&] { return osUpgradeWriteAsync (offset, data, length); }, written, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::osUpgradeEnd (signed char finish, MidiRpcOsUpgradeEndResponse::Data& ended)
{
    return callBlocking ([&] { return osUpgradeEndAsync (finish); }, ended, BlockingKind::passThrough);
}

bool RpcDevice::isStorageSpaceSupported()
{
    return isCommandSupported (0x05);
}

bool RpcDevice::isTempoReadSupported()
{
    return isCommandSupported (0x06);
}

bool RpcDevice::isTempoWriteSupported()
{
    return isCommandSupported (0x07);
}

// An upgrade takes a start, writes and an end, so the three commands are asked for together rather
// than one by one.
bool RpcDevice::isOsUpgradeSupported()
{
    return areCommandsSupported ({ 0x50, 0x51, 0x52 });
}

} // namespace norvane::midi_rpc
