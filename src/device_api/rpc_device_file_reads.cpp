// Whole-file downloads from the sample and raw file systems, and samples decoded from them.

#include <functional>

#include "device_api/device_charset.h"
#include "device_api/device_sample_format.h"
#include "device_api/rpc_device_calls.h"
#include "device_api/transfer_limits.h"

namespace norvane::midi_rpc
{
namespace
{
// What a read stopped through its progress callback (a cancel) ends with.
constexpr const char* stoppedByTheCaller = "Aborted";

template <class OpenRecord, class CloseRecord>
struct FileReaderCalls
{
    bool raw = false;
    std::function<RpcCallResult (OpenRecord&)> open;
    std::function<RpcCallResult (uint32_t handle, uint32_t offset, int length, MidiRpcReadFileResponse::Data&)> read;
    std::function<RpcCallResult (uint32_t handle, CloseRecord&)> close;
    std::function<int64_t()> chunkLimit;
};

// The reader calls of one file system on one device, for the path; made again for the device
// object that closes a reader after a reconnect.
template <class OpenRecord, class CloseRecord>
using MakeReaderCalls = FileReaderCalls<OpenRecord, CloseRecord> (*) (RpcDevice&, const std::string& path);

template <class OpenRecord, class CloseRecord>
RpcCallResult readWholeFile (RpcDevice& device,
                             MakeReaderCalls<OpenRecord, CloseRecord> makeCalls,
                             int cleanupWaitMs,
                             const std::string& path,
                             std::vector<uint8_t>& bytes,
                             const ProgressCallback& progress)
{
    const auto calls = makeCalls (device, path);
    const auto pathText = fromDeviceCharset (path);
    if (calls.raw)
        ferrin::log::info ("Reading raw binary file: {}", pathText);
    else
        ferrin::log::info ("Reading binary file: {}", pathText);

    // The unit the reader is opened on: only that one may ever receive its close.
    const auto unit = device.unitIdentity();
    OpenRecord opened;
    if (auto result = openTransferHandle (cleanupWaitMs, [&] { return calls.open (opened); }); ! result.ok)
        return result;
    if (opened.status == 2)
        return { false, "Permission denied" };
    if (opened.status != 1)
        return { false, "File not found" };

    const uint32_t handle = opened.handle;
    const uint32_t size = opened.size;
    // The reader stays open on the device until closed, whatever ends the download (a cancel and a
    // shutdown too); while open, the file can be neither deleted nor renamed. A device that no
    // longer answers gets the close when it is connected again. Cut short, the read's close is
    // clean-up and has the clean-up's time; after the whole file it waits like any call.
    const auto closeOrKeep = [&] (CleanupCalls::Bound bound) {
        const CleanupCalls cleanup (cleanupWaitMs, bound);
        CloseRecord closed;
        auto result = calls.close (handle, closed);
        if (! device.deviceAnswered (result))
        {
            ferrin::log::info ("The reader of {} stays open on the device until it is connected again", pathText);
            device.closeOnNextConnection (unit, [makeCalls, path, handle] (RpcDevice& next) {
                CloseRecord closedLater;
                return next.deviceAnswered (makeCalls (next, path).close (handle, closedLater));
            });
        }
        return result;
    };
    const auto failAfterClosing = [&] (RpcCallResult failure) {
        (void) closeOrKeep (CleanupCalls::Bound::fromNow); // the failure that ended the download is the one to report
        return failure;
    };

    // A raw file may well be empty; a sample file always holds at least its header.
    if (size == 0 && calls.raw)
        return failAfterClosing ({ true, {} });
    if (size == 0)
        return failAfterClosing ({ false, "The sample file is empty" });
    if (calls.raw)
        ferrin::log::info ("File opened! Size={} bytes", size);
    else
        ferrin::log::info ("File opened! Size={} bytes.", size);

    bool abort = false;
    const auto start = std::chrono::steady_clock::now();
    uint32_t offset = 0;
    uint32_t remaining = size;
    int badPasses = 0;
    bytes.reserve (bytes.size() + reserveForAnnouncedSize (size));

    while (remaining > 0)
    {
        if (abort)
            break;
        if (badPasses >= maxConsecutiveChunkRetries)
        {
            ferrin::log::error ("Too many retries. {}", pathText);
            return failAfterClosing ({ false, "Too many retries" });
        }

        const auto chunk = static_cast<int> (std::min<int64_t> (calls.chunkLimit(), remaining));
        MidiRpcReadFileResponse::Data part;
        if (auto result = calls.read (handle, offset, chunk, part); ! result.ok)
            return failAfterClosing (result);

        if (progress)
            progress (computeProgressInfo (remaining, size, start), abort);
        if (calls.raw && abort)
        {
            ferrin::log::info ("Aborting file ferrin!");
            return failAfterClosing ({ false, stoppedByTheCaller });
        }

        if (! calls.raw && part.data.empty())
        {
            ferrin::log::error ("Payload size 0");
            ++badPasses;
            continue;
        }
        const auto actualCrc = crc32Of (part.data);
        if (actualCrc != part.crc)
        {
            if (calls.raw)
                ferrin::log::error ("Raw data checksum check failed. Expected: {} Actual: {}, inode: {}, offset: {}, size: {}", part.crc, actualCrc, handle, offset, chunk);
            else
                ferrin::log::error ("Sample checksum check failed. Expected: {} Actual: {}, inode: {}, offset: {}, size: {}", part.crc, actualCrc, handle, offset, chunk);
            ++badPasses;
            continue;
        }
        if (part.handle != handle || part.offset != offset || part.size != chunk || part.data.size() != static_cast<size_t> (chunk))
            return failAfterClosing ({ false, "Error while reading file (unexpected response state)" });

        badPasses = 0;
        bytes.insert (bytes.end(), part.data.begin(), part.data.end());
        offset += static_cast<uint32_t> (chunk);
        remaining -= static_cast<uint32_t> (chunk);

        if (progress)
            progress (computeProgressInfo (remaining, size, start), abort);
        if (abort)
        {
            ferrin::log::info ("Aborting file ferrin!");
            return failAfterClosing ({ false, stoppedByTheCaller });
        }
    }

    if (bytes.size() != size)
    {
        if (auto result = closeOrKeep (CleanupCalls::Bound::fromNow); ! result.ok)
            return result;
        return { false, "Filesize mismatch. Lost packets!" };
    }
    // Every byte arrived and was checked: a close that goes unanswered (it is kept for the next
    // connection) takes nothing away from the file.
    if (auto result = closeOrKeep (CleanupCalls::Bound::fromExitRequest); ! result.ok && device.deviceAnswered (result))
        return result;
    return { true, {} };
}
} // namespace

namespace
{
FileReaderCalls<MidiRpcFsSampleOpenFileForReadResponse::Data, MidiRpcFsSampleCloseFileReaderResponse::Data>
sampleReaderCalls (RpcDevice& d, const std::string& path)
{
    FileReaderCalls<MidiRpcFsSampleOpenFileForReadResponse::Data, MidiRpcFsSampleCloseFileReaderResponse::Data> calls;
    calls.open = [&d, path] (auto& opened) { return d.fsOpenFileReader (path, opened); };
    calls.read = [&d] (uint32_t handle, uint32_t offset, int length, auto& part) { return d.fsReadFile (handle, offset, length, part); };
    calls.close = [&d] (uint32_t handle, auto& closed) { return d.fsCloseFileReader (handle, closed); };
    calls.chunkLimit = [&d] { return d.getFileChunkSizeMax(); };
    return calls;
}

FileReaderCalls<MidiRpcFsRawOpenFileForReadResponse::Data, MidiRpcFsRawCloseFileReaderResponse::Data>
rawReaderCalls (RpcDevice& d, const std::string& path)
{
    FileReaderCalls<MidiRpcFsRawOpenFileForReadResponse::Data, MidiRpcFsRawCloseFileReaderResponse::Data> calls;
    calls.raw = true;
    calls.open = [&d, path] (auto& opened) { return d.fsRawOpenFileReader (path, opened); };
    calls.read = [&d] (uint32_t handle, uint32_t offset, int length, auto& part) { return d.fsRawReadFile (handle, offset, length, part); };
    calls.close = [&d] (uint32_t handle, auto& closed) { return d.fsRawCloseFileReader (handle, closed); };
    calls.chunkLimit = [&d] { return d.getFileChunkSizeMax(); };
    return calls;
}
} // namespace

RpcCallResult RpcDevice::readSampleFile (std::string path, std::vector<uint8_t>& bytes, ProgressCallback progress)
{
    return readWholeFile (*this, &sampleReaderCalls, timing.cleanupWaitMs, path, bytes, progress);
}

RpcCallResult RpcDevice::readRawFile (std::string path, std::vector<uint8_t>& bytes, ProgressCallback progress)
{
    return readWholeFile (*this, &rawReaderCalls, timing.cleanupWaitMs, path, bytes, progress);
}

RpcCallResult RpcDevice::readSampleAudio (std::string path,
                                          std::vector<int16_t>& samples,
                                          bool& stereo,
                                          int& numSamples,
                                          int& sampleRate,
                                          int& loopType,
                                          int& loopStart,
                                          int& loopEnd,
                                          ProgressCallback progress)
{
    std::vector<uint8_t> data;
    if (auto result = readSampleFile (path, data, std::move (progress)); ! result.ok)
    {
        // The job's thread ended under the read (a quit during a backup): no error, and said once.
        if (result.error == device_texts::aborted)
            ferrin::log::info ("Stopped reading {}: {}", fromDeviceCharset (path), result.error);
        else if (result.error != stoppedByTheCaller) // a cancel, said where it stopped
            ferrin::log::error ("Error, closing file: {} ", result.error);
        return result;
    }
    return decodeDeviceSample (data, samples, stereo, numSamples, sampleRate, loopType, loopStart, loopEnd);
}
} // namespace norvane::midi_rpc
