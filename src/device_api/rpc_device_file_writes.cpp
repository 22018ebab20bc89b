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
// What the device holds at an upload's destination, as far as it tells.
struct StoredState
{
    bool known = false; // the device answered the lookup
    bool present = false;
    uint32_t size = 0;
    uint32_t hash = 0;  // files
    std::string name;   // slots
    uint16_t flags = 0; // slots
    bool inUse = false; // slots
    bool operator== (const StoredState&) const = default;
};

// A device may keep the bytes of an unfinished upload when its writer is closed. Whatever the
// destination holds afterwards that it did not hold before the upload is taken away, so that no
// one takes it for the whole upload; what was there before and is still there stays.
void removeUnfinishedUpload (const StoredState& before,
                             const std::function<StoredState()>& lookUp,
                             const std::function<RpcCallResult()>& remove,
                             const juce::String& pathText)
{
    if (! before.known)
        return; // what is there now may be what was there before
    const auto after = lookUp();
    if (! after.known || ! after.present || after == before)
        return;
    ferrin::log::info ("Removing what an unfinished upload left at {}", pathText);
    if (const auto removed = remove(); ! removed.ok)
        ferrin::log::warn ("Could not remove what an unfinished upload left at {}: {}", pathText, removed.error);
}

template <class Info>
StoredState fileState (const RpcCallResult& result, const Info& info)
{
    StoredState state;
    state.known = result.ok;
    state.present = result.ok && info.ok != 0;
    if (state.present)
    {
        state.size = info.size;
        state.hash = info.hash;
    }
    return state;
}

// A slot as its folder's listing shows it (slot paths are the folder, "/" and the number).
StoredState slotState (RpcDevice& device, const std::string& slotPath)
{
    const auto slash = slotPath.rfind ('/');
    if (slash == std::string::npos || ! device.isDataListSupported())
        return {};
    const auto number = juce::String (slotPath.substr (slash + 1)).getIntValue();
    MidiRpcDataListResponse::Data listing;
    const auto folder = slash == 0 ? std::string ("/") : slotPath.substr (0, slash);
    if (! device.dataList (folder, number, number + 1, listing).ok || listing.ok == 0)
        return {};
    StoredState state;
    state.known = true;
    for (const auto& entry : listing.entries)
        if (! entry.isFolder && entry.slot == number)
        {
            state.present = entry.inUse;
            state.size = static_cast<uint32_t> (entry.size);
            state.name = entry.name;
            state.flags = entry.flags;
            state.inUse = entry.inUse;
        }
    return state;
}

// Closes a slot's writer and clears what the unfinished upload left there; false when the device
// did not answer the close.
bool closeUnfinishedSlotWriter (RpcDevice& device, const std::string& path, uint32_t handle, uint32_t partCount,
                                const StoredState& before, const juce::String& pathText)
{
    MidiRpcDataWriteCloseResponse::Data closed;
    if (! device.deviceAnswered (device.dataWriteClose (handle, partCount, closed)))
        return false;
    removeUnfinishedUpload (
        before, [&] { return slotState (device, path); },
        [&] {
            MidiRpcDataClearResponse::Data cleared;
            return device.isDataClearSupported() ? device.dataClear (path, cleared) : RpcCallResult { false, "Not supported" };
        },
        pathText);
    return true;
}

template <class OpenRecord, class CloseRecord>
struct FileWriterCalls
{
    // Sample files resend a failed chunk a few times; raw files give up at the first failure.
    bool retryChunks = false;
    std::function<RpcCallResult (uint32_t size, OpenRecord&)> open;
    std::function<RpcCallResult (uint32_t handle, uint32_t offset, const uint8_t* data, uint32_t length)> write;
    std::function<RpcCallResult (uint32_t handle, uint32_t size, CloseRecord&)> close;
    std::function<int64_t()> chunkLimit;
    // The destination as the device lists it (unknown when it cannot tell), and its removal.
    std::function<StoredState()> lookUp;
    std::function<RpcCallResult()> remove;
};

// Closes a writer with the size that arrived and takes away what the unfinished upload left; false
// when the device did not answer the close (then nothing else is asked).
template <class CloseRecord, class Calls>
bool closeUnfinishedWriter (RpcDevice& device, const Calls& calls, uint32_t handle, uint32_t arrived, const StoredState& before,
                            const juce::String& pathText)
{
    CloseRecord closed;
    if (! device.deviceAnswered (calls.close (handle, arrived, closed)))
        return false;
    removeUnfinishedUpload (before, calls.lookUp, calls.remove, pathText);
    return true;
}

// The writer calls of one file system on one device, for the path; made again for the device
// object that closes a writer after a reconnect.
template <class OpenRecord, class CloseRecord>
using MakeWriterCalls = FileWriterCalls<OpenRecord, CloseRecord> (*) (RpcDevice&, const std::string& path);

template <class OpenRecord, class CloseRecord>
RpcCallResult writeWholeFile (RpcDevice& device,
                              MakeWriterCalls<OpenRecord, CloseRecord> makeCalls,
                              int cleanupWaitMs,
                              const std::string& path,
                              const std::vector<uint8_t>& bytes,
                              const ProgressCallback& progress)
{
    const auto calls = makeCalls (device, path);
    const auto size = static_cast<uint32_t> (bytes.size());
    const auto pathText = fromDeviceCharset (path);
    ferrin::log::info ("Writing file: {}, size={}", pathText, size);

    const auto before = calls.lookUp();
    // The unit the writer is opened on: only that one may ever receive its close and clean-up.
    const auto unit = device.unitIdentity();
    OpenRecord opened;
    if (auto result = openTransferHandle (cleanupWaitMs, [&] { return calls.open (size, opened); }); ! result.ok)
        return result;
    if (opened.ok == 0)
        return { false, "File open failed on device" };

    const uint32_t handle = opened.handle;
    uint32_t offset = 0;
    // An unfinished writer is closed too, to free it on the device, with the size that arrived
    // rather than the announced one. A device that no longer answers gets the close when it is
    // connected again: until then it keeps the file busy.
    const auto closeOrKeep = [&] (uint32_t arrived) {
        const CleanupCalls cleanup (cleanupWaitMs);
        if (closeUnfinishedWriter<CloseRecord> (device, calls, handle, arrived, before, pathText))
            return;
        ferrin::log::info ("The writer of {} stays open on the device until it is connected again", pathText);
        device.closeOnNextConnection (unit, [makeCalls, path, handle, arrived, before, pathText] (RpcDevice& next) {
            return closeUnfinishedWriter<CloseRecord> (next, makeCalls (next, path), handle, arrived, before, pathText);
        });
    };
    const auto failAfterClosing = [&] (RpcCallResult failure) {
        closeOrKeep (offset);
        return failure;
    };

    bool abort = false;
    const auto start = std::chrono::steady_clock::now();
    uint32_t remaining = size;
    int failures = 0;

    while (remaining != 0)
    {
        if (failures >= maxSampleChunkAttempts)
        {
            ferrin::log::error ("Too many retries. {}", pathText);
            return failAfterClosing ({ false, "Too many retries. " + pathText });
        }

        const auto chunk = static_cast<uint32_t> (std::min<int64_t> (calls.chunkLimit(), remaining));
        const auto written = calls.write (handle, offset, bytes.data() + offset, chunk);
        if (! written.ok && ! calls.retryChunks)
            return failAfterClosing (written);

        // A chunk the device took counts before anything else is decided: a close after an abort
        // tells the device every byte it holds.
        if (written.ok)
        {
            failures = 0;
            offset += chunk;
            remaining -= chunk;
        }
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
        }
    }

    CloseRecord closed;
    if (auto result = calls.close (handle, size, closed); ! result.ok)
    {
        // Unanswered, the close may never have arrived: the writer would keep the file busy.
        if (! device.deviceAnswered (result))
            closeOrKeep (size);
        return { false, result.error.isEmpty() ? juce::String ("File close failed on device.") : result.error };
    }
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

namespace
{
FileWriterCalls<MidiRpcFsSampleOpenFileForWriteResponse::Data, MidiRpcFsSampleCloseFileWriterResponse::Data>
sampleWriterCalls (RpcDevice& d, const std::string& path)
{
    FileWriterCalls<MidiRpcFsSampleOpenFileForWriteResponse::Data, MidiRpcFsSampleCloseFileWriterResponse::Data> calls;
    calls.retryChunks = true;
    calls.open = [&d, path] (uint32_t size, auto& opened) { return d.fsOpenFileWriter (path, size, opened); };
    calls.write = [&d] (uint32_t handle, uint32_t offset, const uint8_t* data, uint32_t length) {
        MidiRpcWriteFileResponse::Data written;
        return d.fsWriteFile (handle, static_cast<int> (offset), data, length, written);
    };
    calls.close = [&d] (uint32_t handle, uint32_t size, auto& closed) { return d.fsCloseFileWriter (handle, size, closed); };
    calls.chunkLimit = [&d] { return d.getFileChunkSizeMax(); };
    calls.lookUp = [&d, path] {
        MidiRpcFsSampleGetFileInfoFromPathV1Response::Data info;
        return d.isFsGetFileInfoFromPathSupported() ? fileState (d.fsGetFileInfoFromPath (path, info), info) : StoredState {};
    };
    calls.remove = [&d, path] {
        uint8_t ok = 0;
        return d.isFsDeleteFileSupported() ? d.fsDeleteFile (path, ok) : RpcCallResult { false, "Not supported" };
    };
    return calls;
}

FileWriterCalls<MidiRpcFsRawOpenFileForWriteResponse::Data, MidiRpcFsRawCloseFileWriterResponse::Data>
rawWriterCalls (RpcDevice& d, const std::string& path)
{
    FileWriterCalls<MidiRpcFsRawOpenFileForWriteResponse::Data, MidiRpcFsRawCloseFileWriterResponse::Data> calls;
    calls.open = [&d, path] (uint32_t size, auto& opened) { return d.fsRawOpenFileWriter (path, size, opened); };
    calls.write = [&d] (uint32_t handle, uint32_t offset, const uint8_t* data, uint32_t length) {
        MidiRpcWriteFileResponse::Data written;
        return d.fsRawWriteFile (handle, static_cast<int> (offset), data, length, written);
    };
    calls.close = [&d] (uint32_t handle, uint32_t size, auto& closed) { return d.fsRawCloseFileWriter (handle, size, closed); };
    calls.chunkLimit = [&d] { return d.getFileChunkSizeMax(); };
    calls.lookUp = [&d, path] {
        MidiRpcFsRawGetFileInfoFromPathV1Response::Data info;
        return d.isFsRawGetFileInfoFromPathSupported() ? fileState (d.fsRawGetFileInfoFromPath (path, info), info) : StoredState {};
    };
    calls.remove = [&d, path] {
        uint8_t ok = 0;
        return d.isFsRawDeleteFileSupported() ? d.fsRawDeleteFile (path, ok) : RpcCallResult { false, "Not supported" };
    };
    return calls;
}
} // namespace

RpcCallResult RpcDevice::writeSampleFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress)
{
    return writeWholeFile (*this, &sampleWriterCalls, timing.cleanupWaitMs, path, bytes, progress);
}

RpcCallResult RpcDevice::writeRawFile (std::string path, const std::vector<uint8_t>& bytes, ProgressCallback progress)
{
    return writeWholeFile (*this, &rawWriterCalls, timing.cleanupWaitMs, path, bytes, progress);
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
    const auto pathText = fromDeviceCharset (path);
    ferrin::log::info ("Writing file: {}, size={}", pathText, total);

    const auto before = slotState (*this, path);
    // The unit the writer is opened on: only that one may ever receive its close and clean-up.
    const auto unit = unitIdentity();
    MidiRpcDataWriteOpenResponse::Data opened;
    if (auto result = openTransferHandle (timing.cleanupWaitMs, [&] { return dataWriteOpen (path, total, opened); }); ! result.ok)
        return result;
    if (opened.ok == 0)
        return { false, "File open failed on device" };

    const auto partCount = static_cast<uint32_t> (parts.size());
    const auto closeOrKeep = [&] {
        const CleanupCalls cleanup (timing.cleanupWaitMs);
        if (closeUnfinishedSlotWriter (*this, path, opened.handle, partCount, before, pathText))
            return;
        ferrin::log::info ("The writer of {} stays open on the device until it is connected again", pathText);
        closeOnNextConnection (unit, [path, handle = opened.handle, partCount, before, pathText] (RpcDevice& next) {
            return closeUnfinishedSlotWriter (next, path, handle, partCount, before, pathText);
        });
    };
    const auto failAfterClosing = [&] (RpcCallResult failure) {
        closeOrKeep();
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
    {
        if (! deviceAnswered (result))
            closeOrKeep();
        return result;
    }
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
