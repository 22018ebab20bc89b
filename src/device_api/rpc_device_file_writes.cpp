// Whole-file uploads to the sample and raw file systems and to data-store slots, and the lookup
// of local bytes on the device by their content hash.

#include <functional>

#include "device_api/device_charset.h"
#include "device_api/rpc_device_calls.h"
#include "device_api/streaming_file_hash.h"
#include "device_api/transfer_limits.h"

namespace norvane::midi_rpc
{
namespace
{
template <class OpenRecord, class CloseRecord>
struct FileWriterCalls
{
    // Sample files resend a failed chunk a few times; raw files give up at the first failure.
    bool retryChunks = false;
    std::function<RpcCallResult (uint32_t size, OpenRecord&)> open;
    std::function<RpcCallResult (uint32_t handle, uint32_t offset, const uint8_t* data, uint32_t length)> write;
    std::function<RpcCallResult (uint32_t handle, uint32_t size, CloseRecord&)> close;
    std::function<int64_t()> chunkLimit;
};

template <class OpenRecord, class CloseRecord>
RpcCallResult writeWholeFile (const FileWriterCalls<OpenRecord, CloseRecord>& calls,
                              const std::string& path,
                              const std::vector<uint8_t>& bytes,
                              const ProgressCallback& progress)
{
    const auto size = static_cast<uint32_t> (bytes.size());
    const auto pathText = fromDeviceCharset (path);
    ferrin::log::info ("Writing file: {}, size={}", pathText, size);

    OpenRecord opened;
    if (auto result = calls.open (size, opened); ! result.ok)
        return result;
    if (opened.ok == 0)
        return { false, "File open failed on device" };

    const uint32_t handle = opened.handle;
    // An unfinished writer is closed too: the device then drops the partial file.
    const auto failAfterClosing = [&] (RpcCallResult failure) {
        CloseRecord closed;
        calls.close (handle, size, closed);
        return failure;
    };

    bool abort = false;
    const auto start = std::chrono::steady_clock::now();
    uint32_t offset = 0;
    uint32_t remaining = size;
    int failures = 0;

    while (remaining != 0)
    {
        if (failures >= maxSampleChunkAttempts)
        {
            ferrin::log::error ("Too many retries. {}", pathText);
            return failAfterClosing ({ false, {} });
        }

        const auto chunk = static_cast<uint32_t> (std::min<int64_t> (calls.chunkLimit(), remaining));
        const auto written = calls.write (handle, offset, bytes.data() + offset, chunk);
        if (! written.ok && ! calls.retryChunks)
            return failAfterClosing (written);

        if (progress)
            progress (computeProgressInfo (remaining, size, start), abort);
        if (abort)
        {
            ferrin::log::info ("Aborting file ferrin!");
            return failAfterClosing ({ false, "Ferrin aborted" });
        }
        if (! written.ok)
        {
            ferrin::log::error ("Failed to write sample chunk. No response from device? Error Message: {}", written.error);
            ++failures;
            continue;
        }

        failures = 0;
        offset += chunk;
        remaining -= chunk;
        if (progress)
            progress (computeProgressInfo (remaining, size, start), abort);
        if (abort)
        {
            ferrin::log::info ("Aborting file ferrin!");
            return failAfterClosing ({ false, "Ferrin aborted" });
        }
    }

    CloseRecord closed;
    if (auto result = calls.close (handle, size, closed); ! result.ok)
        return { false, result.error.isEmpty() ? juce::String ("File close failed on device.") : result.error };
    return { true, {} };
}

template <class Record, class Lookup>
RpcCallResult lookUpByContent (const std::vector<uint8_t>& bytes, bool& found, std::string& devicePath, Lookup&& lookup)
{
    StreamingFileHash hash (bytes);
    const auto value = hash.getValue();
    Record info;
    auto result = lookup (value, hash.getByteCount() - 16, info);
    if (result.ok)
    {
        found = info.ok != 0;
        devicePath = info.path;
    }
    return result;
}
} // namespace

RpcCallResult RpcDevice::writeSampleFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress)
{
    FileWriterCalls<MidiRpcFsSampleOpenFileForWriteResponse::Data, MidiRpcFsSampleCloseFileWriterResponse::Data> calls;
    calls.retryChunks = true;
    calls.open = [&] (uint32_t size, auto& opened) { return fsOpenFileWriter (path, size, opened); };
    calls.write = [this] (uint32_t handle, uint32_t offset, const uint8_t* data, uint32_t length) {
        MidiRpcWriteFileResponse::Data written;
        return fsWriteFile (handle, static_cast<int> (offset), data, length, written);
    };
    calls.close = [this] (uint32_t handle, uint32_t size, auto& closed) { return fsCloseFileWriter (handle, size, closed); };
    calls.chunkLimit = [this] { return fileChunkSizeMax.load(); };
    return writeWholeFile (calls, path, bytes, progress);
}

RpcCallResult RpcDevice::writeRawFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress)
{
    FileWriterCalls<MidiRpcFsRawOpenFileForWriteResponse::Data, MidiRpcFsRawCloseFileWriterResponse::Data> calls;
    calls.open = [&] (uint32_t size, auto& opened) { return fsRawOpenFileWriter (path, size, opened); };
    calls.write = [this] (uint32_t handle, uint32_t offset, const uint8_t* data, uint32_t length) {
        MidiRpcWriteFileResponse::Data written;
        return fsRawWriteFile (handle, static_cast<int> (offset), data, length, written);
    };
    calls.close = [this] (uint32_t handle, uint32_t size, auto& closed) { return fsRawCloseFileWriter (handle, size, closed); };
    calls.chunkLimit = [this] { return fileChunkSizeMax.load(); };
    return writeWholeFile (calls, path, bytes, progress);
}

RpcCallResult RpcDevice::writeDataFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress)
{
    return writeDataFile (std::move (path), std::vector<const std::vector<uint8_t>*> { &bytes }, std::move (progress));
}

RpcCallResult RpcDevice::writeDataFile (std::string path, const std::vector<const std::vector<uint8_t>*>& parts, ProgressCallback progress)
{
    uint32_t total = 0;
    for (const auto* part : parts)
        total += static_cast<uint32_t> (part->size());
    ferrin::log::info ("Writing file: {}, size={}", fromDeviceCharset (path), total);

    MidiRpcDataWriteOpenResponse::Data opened;
    if (auto result = dataWriteOpen (path, total, opened); ! result.ok)
        return result;
    if (opened.ok == 0)
        return { false, "File open failed on device" };

    const auto partCount = static_cast<uint32_t> (parts.size());
    // The slot keeps its old content when the writer is closed short of the announced size.
    const auto failAfterClosing = [&] (RpcCallResult failure) {
        MidiRpcDataWriteCloseResponse::Data closed;
        dataWriteClose (opened.handle, partCount, closed);
        return failure;
    };

    bool abort = false;
    const auto start = std::chrono::steady_clock::now();
    uint32_t remaining = total;
    uint32_t index = 0;
    for (const auto* part : parts)
    {
        uint32_t offset = 0;
        auto left = static_cast<uint32_t> (part->size());
        while (left > 0)
        {
            const auto chunk = static_cast<uint32_t> (std::min<int64_t> (fileChunkSizeMax.load(), left));
            MidiRpcDataWritePartialResponse::Data written;
            if (auto result = dataWriteWritePartial (opened.handle, index, part->data() + offset, chunk, written); ! result.ok)
                return failAfterClosing (result);

            remaining -= chunk;
            if (progress)
                progress (computeProgressInfo (remaining, total, start), abort);
            if (abort)
            {
                ferrin::log::info ("Aborting file ferrin!");
                return failAfterClosing ({ false, "Ferrin aborted" });
            }
            ++index;
            offset += chunk;
            left -= chunk;
        }
    }

    MidiRpcDataWriteCloseResponse::Data closed;
    if (auto result = dataWriteClose (opened.handle, partCount, closed); ! result.ok)
        return result;
    return { true, {} };
}

RpcCallResult RpcDevice::fsGetFileInfoFromData (const std::vector<uint8_t>& bytes, bool& found, std::string& devicePath)
{
    return lookUpByContent<MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data> (bytes, found, devicePath, [this] (uint32_t hash, uint32_t size, auto& info) {
        return fsGetFileInfoFromHashAndSize (hash, size, info);
    });
}

bool RpcDevice::isFsGetFileInfoFromDataSupported()
{
    return isCommandSupported (0x23);
}

RpcCallResult RpcDevice::fsRawGetFileInfoFromData (const std::vector<uint8_t>& bytes, bool& found, std::string& devicePath)
{
    return lookUpByContent<MidiRpcFsRawGetFileInfoFromHashAndSizeResponse::Data> (bytes, found, devicePath, [this] (uint32_t hash, uint32_t size, auto& info) {
        return fsRawGetFileInfoFromHashAndSize (hash, size, info);
    });
}

bool RpcDevice::isFsRawGetFileInfoFromDataSupported()
{
    return isCommandSupported (0x27);
}
} // namespace norvane::midi_rpc
