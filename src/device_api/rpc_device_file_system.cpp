// The sample and raw file-system operations. Twins differ only in their message classes.

#include "device_api/rpc_device_calls.h"

namespace norvane::midi_rpc
{
// ---- future-returning forms ----

std::future<RpcDeviceIfc::FsEntries> RpcDevice::fsReadDirAsync (std::string path)
{
    // The caller gives no callback here, so the future is its way to the outcome. Methods that
    // take an onFailure go through callAsyncWithCallback instead.
    return callAsyncNoCallback<MidiRpcFsSampleReadDirRequest, MidiRpcFsSampleReadDirResponse> (std::move (path));
}

std::future<RpcDeviceIfc::FsRawEntries> RpcDevice::fsRawReadDirAsync (std::string path)
{
    return callAsyncNoCallback<MidiRpcFsRawReadDirRequest, MidiRpcFsRawReadDirResponse> (std::move (path));
}

// Callers can hook in on failure only: there is no parameter for a success callback, and an empty
// one is passed on in its place.
std::future<MidiRpcFsSampleDeleteFileResponse::Data> RpcDevice::fsDeleteFileAsync (std::string path, Callback onFailure)
{
    return callAsyncWithCallback<MidiRpcFsSampleDeleteFileRequest, MidiRpcFsSampleDeleteFileResponse> ({}, std::move (onFailure), std::move (path));
}

std::future<MidiRpcFsRawDeleteFileResponse::Data> RpcDevice::fsRawDeleteFileAsync (std::string path, Callback onFailure)
{
    return callAsyncWithCallback<MidiRpcFsRawDeleteFileRequest, MidiRpcFsRawDeleteFileResponse> ({}, std::move (onFailure), std::move (path));
}

// The old path comes first and the new one second, in the request as well. Both are strings, so
// swapping them would compile and ask for the opposite rename.
std::future<MidiRpcFsSampleRenameFileResponse::Data> RpcDevice::fsRenameFileAsync (std::string oldPath, std::string newPath, Callback onFailure)
{
    return callAsyncWithCallback<MidiRpcFsSampleRenameFileRequest, MidiRpcFsSampleRenameFileResponse> (
        {}, std::move (onFailure), std::move (oldPath), std::move (newPath));
}

std::future<MidiRpcFsRawRenameFileResponse::Data> RpcDevice::fsRawRenameFileAsync (std::string oldPath, std::string newPath, Callback onFailure)
{
    return callAsyncWithCallback<MidiRpcFsRawRenameFileRequest, MidiRpcFsRawRenameFileResponse> (
        {}, std::move (onFailure), std::move (oldPath), std::move (newPath));
}

std::future<MidiRpcFsSampleGetFileInfoFromPathV1Response::Data> RpcDevice::fsGetFileInfoFromPathAsync (std::string path)
{
    return callAsyncNoCallback<MidiRpcFsSampleGetFileInfoFromPathV1Request, MidiRpcFsSampleGetFileInfoFromPathV1Response> (std::move (path));
}

std::future<MidiRpcFsRawGetFileInfoFromPathV1Response::Data> RpcDevice::fsRawGetFileInfoFromPathAsync (std::string path)
{
    return callAsyncNoCallback<MidiRpcFsRawGetFileInfoFromPathV1Request, MidiRpcFsRawGetFileInfoFromPathV1Response> (std::move (path));
}

// Looks a file up by its content hash and size rather than by path. Both are uint32_t, so the
// compiler cannot catch them in the wrong order; the hash goes first.
std::future<MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data> RpcDevice::fsGetFileInfoFromHashAndSizeAsync (uint32_t hash, uint32_t size)
{
    return callAsyncNoCallback<MidiRpcFsSampleGetFileInfoFromHashAndSizeRequest, MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse> (hash, size);
}

std::future<MidiRpcFsRawGetFileInfoFromHashAndSizeResponse::Data> RpcDevice::fsRawGetFileInfoFromHashAndSizeAsync (uint32_t hash, uint32_t size)
{
    return callAsyncNoCallback<MidiRpcFsRawGetFileInfoFromHashAndSizeRequest, MidiRpcFsRawGetFileInfoFromHashAndSizeResponse> (hash, size);
}

// Creating a directory is the one operation here, with its raw twin, that lets the caller pass a
// success callback as well as a failure callback.
std::future<MidiRpcFsSampleCreateDirResponse::Data> RpcDevice::fsCreateDirAsync (std::string path, Callback onSuccess, Callback onFailure)
{
    // The callbacks go ahead of the path because callAsyncWithCallback expects success, failure
    // and then the request's arguments.
    return callAsyncWithCallback<MidiRpcFsSampleCreateDirRequest, MidiRpcFsSampleCreateDirResponse> (
        std::move (onSuccess), std::move (onFailure), std::move (path));
}

std::future<MidiRpcFsRawCreateDirResponse::Data> RpcDevice::fsRawCreateDirAsync (std::string path, Callback onSuccess, Callback onFailure)
{
    return callAsyncWithCallback<MidiRpcFsRawCreateDirRequest, MidiRpcFsRawCreateDirResponse> (
        std::move (onSuccess), std::move (onFailure), std::move (path));
}

std::future<MidiRpcFsSampleDeleteDirResponse::Data> RpcDevice::fsDeleteDirAsync (std::string path, Callback onFailure)
{
    return callAsyncWithCallback<MidiRpcFsSampleDeleteDirRequest, MidiRpcFsSampleDeleteDirResponse> ({}, std::move (onFailure), std::move (path));
}

std::future<MidiRpcFsRawDeleteDirResponse::Data> RpcDevice::fsRawDeleteDirAsync (std::string path, Callback onFailure)
{
    return callAsyncWithCallback<MidiRpcFsRawDeleteDirRequest, MidiRpcFsRawDeleteDirResponse> ({}, std::move (onFailure), std::move (path));
}

// Starts a read. The reader it opens must later be closed through its handle, because it stays
// open on the device until then.
std::future<MidiRpcFsSampleOpenFileForReadResponse::Data> RpcDevice::fsOpenFileReaderAsync (std::string path)
{
    return callAsyncNoCallback<MidiRpcFsSampleOpenFileForReadRequest, MidiRpcFsSampleOpenFileForReadResponse> (std::move (path));
}

std::future<MidiRpcFsRawOpenFileForReadResponse::Data> RpcDevice::fsRawOpenFileReaderAsync (std::string path)
{
    return callAsyncNoCallback<MidiRpcFsRawOpenFileForReadRequest, MidiRpcFsRawOpenFileForReadResponse> (std::move (path));
}

// Takes the handle from the open reply, not the path. A handle from fsRawOpenFileReaderAsync
// belongs with the raw close below.
std::future<MidiRpcFsSampleCloseFileReaderResponse::Data> RpcDevice::fsCloseFileReaderAsync (uint32_t handle)
{
    return callAsyncNoCallback<MidiRpcFsSampleCloseFileReaderRequest, MidiRpcFsSampleCloseFileReaderResponse> (handle);
}

std::future<MidiRpcFsRawCloseFileReaderResponse::Data> RpcDevice::fsRawCloseFileReaderAsync (uint32_t handle)
{
    return callAsyncNoCallback<MidiRpcFsRawCloseFileReaderRequest, MidiRpcFsRawCloseFileReaderResponse> (handle);
}

// The request carries the length before the offset.
std::future<MidiRpcReadFileResponse::Data> RpcDevice::fsReadFileAsync (uint32_t handle, uint32_t offset, int length)
{
    // For handle 7, offset 4096 and length 512, the arguments go out as 7, 512, 4096. Both numbers
    // are cast to int32_t, so the compiler would not notice a swap. Offsets up to 0x7FFFFFFF keep
    // their value in the cast.
    return callAsyncNoCallback<MidiRpcFsSampleReadFileV2Request, MidiRpcFsSampleReadFileV2Response> (
        handle, static_cast<int32_t> (length), static_cast<int32_t> (offset));
}

std::future<MidiRpcReadFileResponse::Data> RpcDevice::fsRawReadFileAsync (uint32_t handle, uint32_t offset, int length)
{
    // The length goes before the offset here too, so a change to the order in one twin has to be
    // made in the other.
    return callAsyncNoCallback<MidiRpcFsRawReadFileV2Request, MidiRpcFsRawReadFileV2Response> (
        handle, static_cast<int32_t> (length), static_cast<int32_t> (offset));
}

// The size is given when the writer is opened, before any chunk is sent, so the caller must know
// it in advance.
std::future<MidiRpcFsSampleOpenFileForWriteResponse::Data> RpcDevice::fsOpenFileWriterAsync (std::string path, uint32_t size)
{
    return callAsyncNoCallback<MidiRpcFsSampleOpenFileForWriteRequest, MidiRpcFsSampleOpenFileForWriteResponse> (std::move (path), size);
}

std::future<MidiRpcFsRawOpenFileForWriteResponse::Data> RpcDevice::fsRawOpenFileWriterAsync (std::string path, uint32_t size)
{
    return callAsyncNoCallback<MidiRpcFsRawOpenFileForWriteRequest, MidiRpcFsRawOpenFileForWriteResponse> (std::move (path), size);
}

// The size is passed again at the close, beside the handle. It is not compared here with the size
// given at the open.
std::future<MidiRpcFsSampleCloseFileWriterResponse::Data> RpcDevice::fsCloseFileWriterAsync (uint32_t handle, uint32_t size)
{
    return callAsyncNoCallback<MidiRpcFsSampleCloseFileWriterRequest, MidiRpcFsSampleCloseFileWriterResponse> (handle, size);
}

std::future<MidiRpcFsRawCloseFileWriterResponse::Data> RpcDevice::fsRawCloseFileWriterAsync (uint32_t handle, uint32_t size)
{
    return callAsyncNoCallback<MidiRpcFsRawCloseFileWriterRequest, MidiRpcFsRawCloseFileWriterResponse> (handle, size);
}

// The request copies the bytes, so the caller's buffer need only live until this returns.
std::future<MidiRpcWriteFileResponse::Data> RpcDevice::fsWriteFileAsync (uint32_t handle, int offset, const void* data, uint32_t length)
{
    // Here the offset goes before the data and its length, while the read request takes the length
    // before the offset. Do not copy the argument order from one to the other.
    return callAsyncNoCallback<MidiRpcFsSampleWriteFileV2Request, MidiRpcFsSampleWriteFileV2Response> (handle, static_cast<int32_t> (offset), data, length);
}

// The offset is a signed int here, although the read calls take it as uint32_t. Callers that count
// in uint32_t convert it on the way in.
std::future<MidiRpcWriteFileResponse::Data> RpcDevice::fsRawWriteFileAsync (uint32_t handle, int offset, const void* data, uint32_t length)
{
    return callAsyncNoCallback<MidiRpcFsRawWriteFileV2Request, MidiRpcFsRawWriteFileV2Response> (handle, static_cast<int32_t> (offset), data, length);
}

// ---- blocking forms ----

RpcCallResult RpcDevice::fsReadDir (std::string path, FsEntries& entries)
{
    // The lambda copies path into the future-returning form. Moving it would leave path in an
    // unspecified state for a further call of the same lambda.
    return callBlocking ([&] { return fsReadDirAsync (path); }, entries, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsRawReadDir (std::string path, FsRawEntries& entries)
{
    // Each raw blocking form uses the same BlockingKind as its sample twin, so change the two
    // together.
    return callBlocking ([&] { return fsRawReadDirAsync (path); }, entries, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsDeleteFile (std::string path, uint8_t& ok)
{
    // Calls that fill a single ok byte use statusWithFixedText, while listings and file
    // information use passThrough. The empty callback is there because this form reports through
    // its result and ok.
    return callBlocking ([&] { return fsDeleteFileAsync (path, {}); }, ok, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsRenameFile (std::string oldPath, std::string newPath, uint8_t& ok)
{
    return callBlocking ([&] { return fsRenameFileAsync (oldPath, newPath, {}); }, ok, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsRawDeleteFile (std::string path, uint8_t& ok)
{
    return callBlocking ([&] { return fsRawDeleteFileAsync (path, {}); }, ok, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsRawRenameFile (std::string oldPath, std::string newPath, uint8_t& ok)
{
    return callBlocking ([&] { return fsRawRenameFileAsync (oldPath, newPath, {}); }, ok, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsGetFileInfoFromPath (std::string path, MidiRpcFsSampleGetFileInfoFromPathV1Response::Data& info)
{
    // Passed through as it came: an ok result alone does not tell the caller what the reply says
    // about the file, so it has to look into info.
    return callBlocking ([&] { return fsGetFileInfoFromPathAsync (path); }, info, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsRawGetFileInfoFromPath (std::string path, MidiRpcFsRawGetFileInfoFromPathV1Response::Data& info)
{
    return callBlocking ([&] { return fsRawGetFileInfoFromPathAsync (path); }, info, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsGetFileInfoFromHashAndSize (uint32_t hash, uint32_t size, MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data& info)
{
    return callBlocking ([&] { return fsGetFileInfoFromHashAndSizeAsync (hash, size); }, info, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsRawGetFileInfoFromHashAndSize (uint32_t hash, uint32_t size, MidiRpcFsRawGetFileInfoFromHashAndSizeResponse::Data& info)
{
    return callBlocking ([&] { return fsRawGetFileInfoFromHashAndSizeAsync (hash, size); }, info, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsCreateDir (std::string path, uint8_t& ok)
{
    // Two empty callbacks are needed here, one for success and one for failure, where deleting a
    // directory needs just one.
    return callBlocking ([&] { return fsCreateDirAsync (path, {}, {}); }, ok, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsRawCreateDir (std::string path, uint8_t& ok)
{
    return callBlocking ([&] { return fsRawCreateDirAsync (path, {}, {}); }, ok, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsDeleteDir (std::string path, uint8_t& ok)
{
    return callBlocking ([&] { return fsDeleteDirAsync (path, {}); }, ok, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsRawDeleteDir (std::string path, uint8_t& ok)
{
    return callBlocking ([&] { return fsRawDeleteDirAsync (path, {}); }, ok, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsOpenFileReader (std::string path, MidiRpcFsSampleOpenFileForReadResponse::Data& reader)
{
    // readWholeFile still looks at the status in reader after an ok result: 1 goes on to the
    // download, 2 becomes "Permission denied" and other values become "File not found".
    return callBlocking ([&] { return fsOpenFileReaderAsync (path); }, reader, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsCloseFileReader (uint32_t handle, MidiRpcFsSampleCloseFileReaderResponse::Data& closed)
{
    // Closing a reader is passThrough, while closing a writer is statusWithFixedText.
    // readWholeFile hands this result to deviceAnswered to decide whether the close must be kept
    // for the next connection, so a change of kind here would reach that decision.
    return callBlocking ([&] { return fsCloseFileReaderAsync (handle); }, closed, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsReadFile (uint32_t handle, uint32_t offset, int length, MidiRpcReadFileResponse::Data& chunk)
{
    // A result that is not ok ends the download in readWholeFile at once, without another try.
    // Only a chunk that came back with an ok result can be asked for again, for example when its
    // checksum does not match.
    return callBlocking ([&] { return fsReadFileAsync (handle, offset, length); }, chunk, BlockingKind::statusWithMessage);
}

RpcCallResult RpcDevice::fsRawOpenFileReader (std::string path, MidiRpcFsRawOpenFileForReadResponse::Data& reader)
{
    return callBlocking ([&] { return fsRawOpenFileReaderAsync (path); }, reader, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsRawCloseFileReader (uint32_t handle, MidiRpcFsRawCloseFileReaderResponse::Data& closed)
{
    // After a lost connection this may run on a different RpcDevice object from the one that
    // opened the reader: readWholeFile builds the calls anew for that object and passes the handle
    // it kept.
    return callBlocking ([&] { return fsRawCloseFileReaderAsync (handle); }, closed, BlockingKind::passThrough);
}

RpcCallResult RpcDevice::fsRawReadFile (uint32_t handle, uint32_t offset, int length, MidiRpcReadFileResponse::Data& chunk)
{
    // In readWholeFile the length is the smaller of the chunk limit and what remains. With a limit
    // of 512, a file of 1000 bytes is read as offset 0 with length 512, then offset 512 with
    // length 488. The reply must repeat the handle, offset and size asked for.
    return callBlocking ([&] { return fsRawReadFileAsync (handle, offset, length); }, chunk, BlockingKind::statusWithMessage);
}

RpcCallResult RpcDevice::fsOpenFileWriter (std::string path, uint32_t size, MidiRpcFsSampleOpenFileForWriteResponse::Data& writer)
{
    // The handle for the chunk writes and the close comes from this reply, so writer has to be
    // read before either can be called.
    return callBlocking ([&] { return fsOpenFileWriterAsync (path, size); }, writer, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsCloseFileWriter (uint32_t handle, uint32_t size, MidiRpcFsSampleCloseFileWriterResponse::Data& closed)
{
    // Unlike the reader's close, this one is judged by status, so the caller should check the
    // result before it counts the file as written.
    return callBlocking ([&] { return fsCloseFileWriterAsync (handle, size); }, closed, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsWriteFile (uint32_t handle, int offset, const void* data, uint32_t length, MidiRpcWriteFileResponse::Data& written)
{
    // data is captured by reference along with the other arguments and handed on unchanged, so the
    // buffer must stay valid and hold at least length bytes until this call returns.
    return callBlocking ([&] { return fsWriteFileAsync (handle, offset, data, length); }, written, BlockingKind::statusWithMessage);
}

RpcCallResult RpcDevice::fsRawOpenFileWriter (std::string path, uint32_t size, MidiRpcFsRawOpenFileForWriteResponse::Data& writer)
{
    return callBlocking ([&] { return fsRawOpenFileWriterAsync (path, size); }, writer, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsRawCloseFileWriter (uint32_t handle, uint32_t size, MidiRpcFsRawCloseFileWriterResponse::Data& closed)
{
    return callBlocking ([&] { return fsRawCloseFileWriterAsync (handle, size); }, closed, BlockingKind::statusWithFixedText);
}

RpcCallResult RpcDevice::fsRawWriteFile (uint32_t handle, int offset, const void* data, uint32_t length, MidiRpcWriteFileResponse::Data& written)
{
    // Chunks report with statusWithMessage, whereas the open and the close around them use
    // statusWithFixedText.
    return callBlocking ([&] { return fsRawWriteFileAsync (handle, offset, data, length); }, written, BlockingKind::statusWithMessage);
}

// ---- support tests ----

bool RpcDevice::isFsReadDirSupported()
{
    return isCommandSupported (0x10);
}

bool RpcDevice::isFsRawReadDirSupported()
{
    // For directory and single-file commands the raw number is the sample number plus 4: 0x10
    // becomes 0x14 here, and 0x20 becomes 0x24 for deleting a file.
    return isCommandSupported (0x14);
}

bool RpcDevice::isFsDeleteFileSupported()
{
    return isCommandSupported (0x20);
}

bool RpcDevice::isFsRenameFileSupported()
{
    return isCommandSupported (0x21);
}

bool RpcDevice::isFsRawDeleteFileSupported()
{
    return isCommandSupported (0x24);
}

bool RpcDevice::isFsRawRenameFileSupported()
{
    return isCommandSupported (0x25);
}

bool RpcDevice::isFsGetFileInfoFromPathSupported()
{
    // Lookup by path and lookup by hash and size are separate commands, 0x22 and 0x23, so support
    // for one says nothing about the other.
    return isCommandSupported (0x22);
}

bool RpcDevice::isFsRawGetFileInfoFromPathSupported()
{
    return isCommandSupported (0x26);
}

bool RpcDevice::isFsGetFileInfoFromHashAndSizeSupported()
{
    return isCommandSupported (0x23);
}

bool RpcDevice::isFsRawGetFileInfoFromHashAndSizeSupported()
{
    return isCommandSupported (0x27);
}

bool RpcDevice::isFsCreateDirSupported()
{
    // Creating and deleting directories are tested apart from listing them, so a caller that needs
    // all three has to ask three times.
    return isCommandSupported (0x11);
}

bool RpcDevice::isFsRawCreateDirSupported()
{
    return isCommandSupported (0x15);
}

bool RpcDevice::isFsDeleteDirSupported()
{
    return isCommandSupported (0x12);
}

bool RpcDevice::isFsRawDeleteDirSupported()
{
    return isCommandSupported (0x16);
}

// Open, chunk, close: asked in this order, stopping at the first one missing.
bool RpcDevice::isFsFileReadingSupported()
{
    return areCommandsSupported ({ 0x30, 0x36, 0x31 });
}

bool RpcDevice::isFsRawFileReadingSupported()
{
    // The step of 4 does not hold for this group. Open and close move by 3, from 0x30 to 0x33 and
    // from 0x31 to 0x34, while the chunk command moves by 1, from 0x36 to 0x37.
    return areCommandsSupported ({ 0x33, 0x37, 0x34 });
}

bool RpcDevice::isFsFileWritingSupported()
{
    // The numbers follow the reading group with 0x10 added: 0x30, 0x36 and 0x31 become 0x40, 0x46
    // and 0x41. Reading and writing are still tested separately.
    return areCommandsSupported ({ 0x40, 0x46, 0x41 });
}

bool RpcDevice::isFsRawFileWritingSupported()
{
    // The raw writer has its own three commands, so a device can pass the sample test above and
    // fail this one.
    return areCommandsSupported ({ 0x43, 0x47, 0x44 });
}
} // namespace norvane::midi_rpc
