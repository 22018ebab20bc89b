// The data store: folders of numbered slots. A slot path is its folder, "/" and its number.

#include "device_api/rpc_device_calls.h"

namespace norvane::midi_rpc
{
namespace
{
// Every data-store read is opened with this chunk size.
constexpr int dataReadChunkSize = 0x800;
} // namespace

// Without a range, 0 goes out for both rangeStart and rangeEnd, so dataListAsync (path) and
// dataListAsync (path, 0, 0) make the same request.
std::future<MidiRpcDataListResponse::Data> RpcDevice::dataListAsync (std::string path)
{
    return callAsyncNoCallback<MidiRpcDataListRequest, MidiRpcDataListResponse> (std::move (path), 0, 0);
}

std::future<MidiRpcDataListResponse::Data> RpcDevice::dataListAsync (std::string path, int rangeStart, int rangeEnd)
{
    // Both bounds go out as given. Neither their order nor their sign is checked here, so the
    // caller answers for both.
    return callAsyncNoCallback<MidiRpcDataListRequest, MidiRpcDataListResponse> (std::move (path), rangeStart, rangeEnd);
}

// First step of a read. The partial reads and the close that follow take a handle instead of the
// path, so the path matters only here.
std::future<MidiRpcDataReadOpenResponse::Data> RpcDevice::dataReadOpenAsync (std::string path, bool option)
{
    // The chunk size is fixed at 0x800, that is 2048, and callers cannot choose it. It goes
    // between the path and the option in the request's arguments.
    return callAsyncNoCallback<MidiRpcDataReadOpenRequest, MidiRpcDataReadOpenResponse> (std::move (path), dataReadChunkSize, option);
}

std::future<MidiRpcDataReadCloseResponse::Data> RpcDevice::dataReadCloseAsync (uint32_t handle)
{
    return callAsyncNoCallback<MidiRpcDataReadCloseRequest, MidiRpcDataReadCloseResponse> (handle);
}

// Picks the piece by its chunk index, unlike fsReadFileAsync, which takes an offset and a length.
// A caller must therefore not pass a byte position here.
std::future<MidiRpcDataReadPartialResponse::Data> RpcDevice::dataReadReadPartialAsync (uint32_t handle, uint32_t chunkIndex)
{
    return callAsyncNoCallback<MidiRpcDataReadPartialRequest, MidiRpcDataReadPartialResponse> (handle, chunkIndex);
}

std::future<MidiRpcDataWriteOpenResponse::Data> RpcDevice::dataWriteOpenAsync (std::string path, uint32_t size)
{
    return callAsyncNoCallback<MidiRpcDataWriteOpenRequest, MidiRpcDataWriteOpenResponse> (std::move (path), size);
}

// Closing a write takes a count beside the handle, where closing a read needs the handle alone.
std::future<MidiRpcDataWriteCloseResponse::Data> RpcDevice::dataWriteCloseAsync (uint32_t handle, uint32_t count)
{
    return callAsyncNoCallback<MidiRpcDataWriteCloseRequest, MidiRpcDataWriteCloseResponse> (handle, count);
}

// data and length describe a single chunk. Nothing here tests data for null or compares length
// with the size given to dataWriteOpenAsync, so the caller must keep them consistent.
std::future<MidiRpcDataWritePartialResponse::Data> RpcDevice::dataWriteWritePartialAsync (uint32_t handle, uint32_t chunkIndex, const void* data, uint32_t length)
{
    return callAsyncNoCallback<MidiRpcDataWritePartialRequest, MidiRpcDataWritePartialResponse> (handle, chunkIndex, data, length);
}

// The source comes first. Both arguments are plain strings, so the compiler accepts them in either
// order and a mix-up would go out as a move the other way.
std::future<MidiRpcDataMoveResponse::Data> RpcDevice::dataMoveAsync (std::string source, std::string destination)
{
    return callAsyncNoCallback<MidiRpcDataMoveRequest, MidiRpcDataMoveResponse> (std::move (source), std::move (destination));
}

std::future<MidiRpcDataCopyResponse::Data> RpcDevice::dataCopyAsync (std::string source, std::string destination)
{
    return callAsyncNoCallback<MidiRpcDataCopyRequest, MidiRpcDataCopyResponse> (std::move (source), std::move (destination));
}

std::future<MidiRpcDataSwapResponse::Data> RpcDevice::dataSwapAsync (std::string first, std::string second)
{
    return callAsyncNoCallback<MidiRpcDataSwapRequest, MidiRpcDataSwapResponse> (std::move (first), std::move (second));
}

std::future<MidiRpcDataClearResponse::Data> RpcDevice::dataClearAsync (std::string path)
{
    return callAsyncNoCallback<MidiRpcDataClearRequest, MidiRpcDataClearResponse> (std::move (path));
}

std::future<MidiRpcDataRenameResponse::Data> RpcDevice::dataRenameAsync (std::string path, std::string newName, Callback onFailure)
{
    // callAsyncWithCallback takes the success callback, then the failure callback, then the
    // request's own arguments. The empty braces fill the success place; without them onFailure
    // would land there.
    return callAsyncWithCallback<MidiRpcDataRenameRequest, MidiRpcDataRenameResponse> ({}, std::move (onFailure), std::move (path), std::move (newName));
}

RpcCallResult RpcDevice::dataList (std::string path, MidiRpcDataListResponse::Data& listing)
{
    // The lambda hands on a copy of path instead of moving it, so each call of the lambda starts
    // the same request. The other blocking forms here follow the same pattern.
    return callBlocking ([&] { return dataListAsync (path); }, listing, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::dataList (std::string path, int rangeStart, int rangeEnd, MidiRpcDataListResponse::Data& listing)
{
    return callBlocking ([&] { return dataListAsync (path, rangeStart, rangeEnd); }, listing, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::dataReadOpen (std::string path, bool option, MidiRpcDataReadOpenResponse::Data& opened)
{
    return callBlocking ([&] { return dataReadOpenAsync (path, option); }, opened, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::dataReadClose (uint32_t handle, MidiRpcDataReadCloseResponse::Data& closed)
{
    return callBlocking ([&] { return dataReadCloseAsync (handle); }, closed, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::dataReadReadPartial (uint32_t handle, uint32_t chunkIndex, MidiRpcDataReadPartialResponse::Data& chunk)
{
    return callBlocking ([&] { return dataReadReadPartialAsync (handle, chunkIndex); }, chunk, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::dataWriteOpen (std::string path, uint32_t size, MidiRpcDataWriteOpenResponse::Data& opened)
{
    // The write calls use statusWithMessage where the read calls above use passThrough. Keep the
    // kind when copying one of these forms to make another.
    return callBlocking ([&] { return dataWriteOpenAsync (path, size); }, opened, BlockingKind::statusWithMessage);
}

RpcCallResult RpcDevice::dataWriteClose (uint32_t handle, uint32_t count, MidiRpcDataWriteCloseResponse::Data& closed)
{
    return callBlocking ([&] { return dataWriteCloseAsync (handle, count); }, closed, BlockingKind::statusWithMessage);
}

RpcCallResult RpcDevice::dataWriteWritePartial (uint32_t handle, uint32_t chunkIndex, const void* data, uint32_t length, MidiRpcDataWritePartialResponse::Data& written)
{
    return callBlocking ([&] { return dataWriteWritePartialAsync (handle, chunkIndex, data, length); }, written, BlockingKind::statusWithMessage);
}

RpcCallResult RpcDevice::dataMove (std::string source, std::string destination, MidiRpcDataMoveResponse::Data& moved)
{
    return callBlocking ([&] { return dataMoveAsync (source, destination); }, moved, BlockingKind::statusWithMessage);
}

RpcCallResult RpcDevice::dataCopy (std::string source, std::string destination, MidiRpcDataCopyResponse::Data& copied)
{
    return callBlocking ([&] { return dataCopyAsync (source, destination); }, copied, BlockingKind::statusWithMessage);
}

RpcCallResult RpcDevice::dataSwap (std::string first, std::string second, MidiRpcDataSwapResponse::Data& swapped)
{
    // A swap goes through as passThrough, as dataClear does, although dataMove and dataCopy use
    // statusWithMessage. The slot operations do not share one kind.
    return callBlocking ([&] { return dataSwapAsync (first, second); }, swapped, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::dataClear (std::string path, MidiRpcDataClearResponse::Data& cleared)
{
    return callBlocking ([&] { return dataClearAsync (path); }, cleared, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::dataRename (std::string path, std::string newName, MidiRpcDataRenameResponse::Data& renamed)
{
    // The empty callback leaves the returned result and renamed as this form's ways to report the
    // outcome.
    return callBlocking ([&] { return dataRenameAsync (path, newName, {}); }, renamed, BlockingKind::statusWithMessage);
}

// One test serves both dataList overloads, since both send MidiRpcDataListRequest.
bool RpcDevice::isDataListSupported()
{
    return isCommandSupported (0x53);
}

bool RpcDevice::isDataReadingSupported()
{
    // A read needs several commands working together, so one missing command makes the whole group
    // unsupported.
    return areCommandsSupported ({ 0x54, 0x55, 0x56 });
}

bool RpcDevice::isDataWritingSupported()
{
    return areCommandsSupported ({ 0x57, 0x58, 0x59 });
}

bool RpcDevice::isDataMoveSupported()
{
    return isCommandSupported (0x5A);
}

bool RpcDevice::isDataCopySupported()
{
    return isCommandSupported (0x5B);
}

bool RpcDevice::isDataSwapSupported()
{
    // Swap is 0x5D and clear is 0x5C, so the numbers do not follow the order of these methods. Do
    // not renumber them by position.
    return isCommandSupported (0x5D);
}

bool RpcDevice::isDataClearSupported()
{
    return isCommandSupported (0x5C);
}

bool RpcDevice::isDataRenameSupported()
{
    return isCommandSupported (0x5E);
}

} // namespace norvane::midi_rpc
