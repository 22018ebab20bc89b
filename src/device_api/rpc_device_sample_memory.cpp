// The sample player's memory and the second form of the file-information query.

#include "device_api/rpc_device_calls.h"

namespace norvane::midi_rpc
{

// The path is taken by value and moved into the request, so a caller that needs its string
// afterwards has to pass a copy.
std::future<MidiRpcFsSampleGetFileInfoFromPathV2Response::Data> RpcDevice::fsGetFileInfoFromPathV2Async (std::string path)
{
    return callAsyncNoCallback<MidiRpcFsSampleGetFileInfoFromPathV2Request, MidiRpcFsSampleGetFileInfoFromPathV2Response> (std::move (path));
}

// Without arguments the request is built in its default form. The overload with two values shares
// the request and response types, so both forms fill the same answer structure.
std::future<MidiRpcFsSampleListRamResponse::Data> RpcDevice::fsListRamAsync()
{
    return callAsyncNoCallback<MidiRpcFsSampleListRamRequest, MidiRpcFsSampleListRamResponse>();
}

// Both values are 16 bits wide and signed. A wider integer outside -32768 to 32767 does not
// survive the conversion at the call, so check the range before calling.
std::future<MidiRpcFsSampleListRamResponse::Data> RpcDevice::fsListRamAsync (int16_t valueA, int16_t valueB)
{
    return callAsyncNoCallback<MidiRpcFsSampleListRamRequest, MidiRpcFsSampleListRamResponse> (valueA, valueB);
}

// Entries are unsigned 16-bit numbers, 0 to 65535. The list goes to the request as given: an empty
// one is not caught here, and duplicates are not removed.
std::future<MidiRpcFsSampleClearRamResponse::Data> RpcDevice::fsClearRamAsync (std::vector<uint16_t> entries)
{
    return callAsyncNoCallback<MidiRpcFsSampleClearRamRequest, MidiRpcFsSampleClearRamResponse> (std::move (entries));
}

// Sends a flag in place of a list. The argument type alone chooses between the two clear requests,
// and both get the same kind of answer.
std::future<MidiRpcFsSampleClearRamResponse::Data> RpcDevice::fsClearRamAsync (MidiRpcFsSampleClearRamRequest::PurgeFlag purgeFlag)
{
    return callAsyncNoCallback<MidiRpcFsSampleClearRamRequest, MidiRpcFsSampleClearRamResponse> (purgeFlag);
}

// The four assign overloads differ in their number of arguments: six here, then seven, three and
// one. That count picks the request form, so a new overload should not reuse one of them.
std::future<MidiRpcFsSampleAssignResponse::Data> RpcDevice::fsAssignAsync (std::string path, int valueA, int valueB, bool flagA, bool flagB, MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode)
{
    return callAsyncNoCallback<MidiRpcFsSampleAssignRequest, MidiRpcFsSampleAssignResponse> (std::move (path), valueA, valueB, flagA, flagB, playbackMode);
}

// Names the sample by hash and size instead of by path. Both are uint32_t, so swapping them
// compiles without complaint; keep the order hash, then size.
std::future<MidiRpcFsSampleAssignResponse::Data> RpcDevice::fsAssignAsync (uint32_t hash, uint32_t size, int valueA, int valueB, bool flagA, bool flagB, MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode)
{
    return callAsyncNoCallback<MidiRpcFsSampleAssignRequest, MidiRpcFsSampleAssignResponse> (hash, size, valueA, valueB, flagA, flagB, playbackMode);
}

std::future<MidiRpcFsSampleAssignResponse::Data> RpcDevice::fsAssignAsync (int valueA, int valueB, MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode)
{
    return callAsyncNoCallback<MidiRpcFsSampleAssignRequest, MidiRpcFsSampleAssignResponse> (valueA, valueB, playbackMode);
}

// Sends nothing but the id, in the same request type as the other assign forms, and is answered
// with the same response type.
std::future<MidiRpcFsSampleAssignResponse::Data> RpcDevice::fsAssignAsync (AssignPollId pollId)
{
    return callAsyncNoCallback<MidiRpcFsSampleAssignRequest, MidiRpcFsSampleAssignResponse> (pollId);
}

std::future<MidiRpcFsSampleMemoryCompactionResponse::Data> RpcDevice::fsMemoryCompactionAsync (MidiRpcFsSampleMemoryCompactionRequest::Type type)
{
    return callAsyncNoCallback<MidiRpcFsSampleMemoryCompactionRequest, MidiRpcFsSampleMemoryCompactionResponse> (type);
}

// The blocking methods below share one pattern: a lambda starts the matching async call, and
// callBlocking delivers the answer through the last parameter. The lambda captures by reference,
// so it must not run after the method has returned.
RpcCallResult RpcDevice::fsGetFileInfoFromPathV2 (std::string path, MidiRpcFsSampleGetFileInfoFromPathV2Response::Data& info)
{
    return callBlocking ([&] { return fsGetFileInfoFromPathV2Async (path); }, info, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsListRam (MidiRpcFsSampleListRamResponse::Data& ram)
{
    return callBlocking ([&] { return fsListRamAsync(); }, ram, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsListRam (int16_t valueA, int16_t valueB, MidiRpcFsSampleListRamResponse::Data& ram)
{
    return callBlocking ([&] { return fsListRamAsync (valueA, valueB); }, ram, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsClearRam (std::vector<uint16_t> entries, MidiRpcFsSampleClearRamResponse::Data& cleared)
{
    // The list is moved out when the lambda runs, so only its first run sends the entries. The
    // path-based calls copy their string instead.
    return callBlocking ([&] { return fsClearRamAsync (std::move (entries)); }, cleared, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsClearRam (MidiRpcFsSampleClearRamRequest::PurgeFlag purgeFlag, MidiRpcFsSampleClearRamResponse::Data& cleared)
{
    return callBlocking ([&] { return fsClearRamAsync (purgeFlag); }, cleared, BlockingKind::passThrough);
}

// A good call result does not by itself say what the device decided. Its answer is in the
// structure passed last.
RpcCallResult RpcDevice::fsAssign (std::string path, int valueA, int valueB, bool flagA, bool flagB, MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode, MidiRpcFsSampleAssignResponse::Data& assigned)
{
    return callBlocking ([&] { return fsAssignAsync (path, valueA, valueB, flagA, flagB, playbackMode); }, assigned, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsAssign (uint32_t hash, uint32_t size, int valueA, int valueB, bool flagA, bool flagB, MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode, MidiRpcFsSampleAssignResponse::Data& assigned)
{
    return callBlocking ([&] { return fsAssignAsync (hash, size, valueA, valueB, flagA, flagB, playbackMode); }, assigned, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsAssign (int valueA, int valueB, MidiRpcFsSampleAssignRequest::PlaybackMode playbackMode, MidiRpcFsSampleAssignResponse::Data& assigned)
{
    return callBlocking ([&] { return fsAssignAsync (valueA, valueB, playbackMode); }, assigned, BlockingKind::passThrough);
}

// Takes two arguments where the other blocking forms take six to eight, the answer structure
// included, so the count again selects the form.
RpcCallResult RpcDevice::fsAssign (AssignPollId pollId, MidiRpcFsSampleAssignResponse::Data& assigned)
{
    return callBlocking ([&] { return fsAssignAsync (pollId); }, assigned, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsMemoryCompaction (MidiRpcFsSampleMemoryCompactionRequest::Type type, MidiRpcFsSampleMemoryCompactionResponse::Data& compacted)
{
    return callBlocking ([&] { return fsMemoryCompactionAsync (type); }, compacted, BlockingKind::passThrough);
}

// Support is asked by command number. The number here has to stay that of the request sent by
// fsGetFileInfoFromPathV2Async, or the answer describes another command.
bool RpcDevice::isFsGetFileInfoFromPathV2Supported()
{
    return isCommandSupported (0x28);
}

// One number stands for both list forms, since they share a request type.
bool RpcDevice::isFsListRamSupported()
{
    return isCommandSupported (0x17);
}

bool RpcDevice::isFsClearRamSupported()
{
    return isCommandSupported (0x18);
}

// Covers all four assign forms with one number; it cannot tell whether a device knows one form but
// not another.
bool RpcDevice::isFsAssignSupported()
{
    return isCommandSupported (0x19);
}

bool RpcDevice::isFsMemoryCompactionSupported()
{
    return isCommandSupported (0x29);
}

} // namespace norvane::midi_rpc
