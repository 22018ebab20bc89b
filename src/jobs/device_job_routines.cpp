/*
 * Asks a device about data slots and sample files on behalf of jobs, and builds the names and
 * progress callbacks they use. The device queries block, so they assert that they are not on the
 * message thread. Paths are split at the last "/" and converted to device text just before a call.
 * Several results merge "not found" with "could not ask", so a caller that needs the difference
 * must use the functions that return an RpcCallResult.
 */
#include "jobs/device_job_routines.h"

#include <chrono>
#include <cstdlib>

#include "base/log.h"
#include "base/thread_checks.h"
#include "device_api/device_charset.h"
#include "state/path_strings.h"

namespace
{
// Also roughly the longest time a stop request goes unnoticed while slotEntry waits.
constexpr int waitSliceMs = 100;

// Outside a thread pool there is no current job, and the answer is false.
bool poolJobShouldExit()
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

// The sample file system answers a path that holds no file with all zeros; anything else is a file.
bool holdsASampleFile (const norvane::MidiRpcFsSampleGetFileInfoFromPathV1Response::Data& info)
{
    return info.ok != 0 || info.size != 0 || info.hash != 0;
}
} // namespace

DataListEntry slotEntry (const Locurl& slot, norvane::midi_rpc::RpcDeviceIfc& device, const std::function<bool()>& shouldStop)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    // "/sounds/12/" becomes folder "/sounds" and slot 12. The trailing slash has to go first, or
    // the number part would be empty and atoi would give 0. Without any slash the folder is empty.
    const auto path = removeTrailingSlash (slot.getFullPath());
    const auto lastSlash = path.lastIndexOfChar ('/');
    const auto slotNumber = std::atoi (path.substring (lastSlash + 1).toRawUTF8());
    const auto folder = path.substring (0, juce::jmax (0, lastSlash));

    auto future = device.dataListAsync (toDeviceCharset (folder), slotNumber, slotNumber + 1);
    // Waiting in slices lets either the pool or the caller's own test end the wait; `shouldStop`
    // may be an empty function. A stop, a refusal and an empty listing all return the same default
    // entry.
    while (future.wait_for (std::chrono::milliseconds (waitSliceMs)) != std::future_status::ready)
        if (poolJobShouldExit() || (shouldStop && shouldStop()))
            return {};

    const auto listing = future.get();
    if (listing.ok == 0 || listing.entries.empty())
        return {};
    return listing.entries.front();
}

juce::String slotEntryName (const Locurl& slot, norvane::midi_rpc::RpcDeviceIfc& device, const std::function<bool()>& shouldStop)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    // A slot that already has a name is not looked up, and the result is empty text, not that
    // name.
    if (slot.name.isNotEmpty())
        return {};
    return fromDeviceCharset (slotEntry (slot, device, shouldStop).name);
}

std::optional<std::pair<uint32_t, uint32_t>> findSampleHashAndSize (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& fullPath)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    const auto i = fullPath.lastIndexOfChar ('/');
    // "/kick.wav" has its slash at 0 and needs "/" spelled out, as the substring would be empty.
    // "/a/kick.wav" gives "/a", and a bare name gives an empty folder.
    const auto folder = i == 0 ? juce::String ("/") : (i < 0 ? juce::String() : fullPath.substring (0, i));
    const auto needle = fullPath.substring (i + 1);
    ferrin::log::info ("Full Path: {}, Folder:  {} Needle: {}", fullPath, folder, needle);

    norvane::midi_rpc::RpcDeviceIfc::FsEntries entries;
    if (! device.fsReadDir (toDeviceCharset (folder), entries).ok)
        return std::nullopt;

    for (const auto& entry : entries)
        if (fromDeviceCharset (entry.name) == needle)
            return std::make_pair (entry.hash, entry.size);

    ferrin::log::error ("Sample not found when trying to verify hash. Full Path: {}, Folder:  {} Needle: {}", fullPath, folder, needle);
    return std::nullopt;
}

juce::String numberedDevicePath (const juce::String& path, int number)
{
    if (number <= 1)
        return path;
    // With number 2, "/s/kick.wav" becomes "/s/kick(2).wav". In "/v1.2/kick" the last dot lies
    // before the last slash and belongs to the folder, so the result is "/v1.2/kick(2)".
    const auto slash = path.lastIndexOfChar ('/');
    const auto dot = path.lastIndexOfChar ('.');
    const auto suffix = "(" + juce::String (number) + ")";
    // A leading dot ("/.hidden") starts the name, it is no extension.
    if (dot > slash + 1)
        return path.substring (0, dot) + suffix + path.substring (dot);
    return path + suffix;
}

norvane::midi_rpc::RpcCallResult findSamplePlace (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& path,
                                                  std::optional<std::pair<uint32_t, uint32_t>> hashAndSize, SamplePlace& found)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    found = {};
    if (! device.isFsGetFileInfoFromPathSupported())
        return { false, "the device cannot tell whether " + path + " is free" };
    // Number 1 is the path itself, so the wanted name is tried before any numbered one. The search
    // ends at the first free name or the first file with the same hash and size; an identical file
    // behind a free name is not found.
    for (int number = 1; number <= maxNamesBeside; ++number)
    {
        const auto candidate = numberedDevicePath (path, number);
        norvane::MidiRpcFsSampleGetFileInfoFromPathV1Response::Data info {};
        const auto asked = device.fsGetFileInfoFromPath (toDeviceCharset (candidate), info);
        if (! asked.ok)
            return asked;
        if (! holdsASampleFile (info))
        {
            found.place = candidate;
            return { true, {} };
        }
        if (hashAndSize.has_value() && info.hash == hashAndSize->first && info.size == hashAndSize->second)
        {
            found.place = candidate;
            found.sameContent = true;
            return { true, {} };
        }
    }
    // All names are taken by other content: the call counts as successful, but `found.place` is
    // empty and the caller must check it.
    return { true, {} };
}

norvane::midi_rpc::RpcCallResult isDevicePathFree (std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> device, Locurl location, bool& isFree)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    const auto path = toDeviceCharset (location.getFullPath());
    // The raw file system is asked only when the sample query is unsupported, not when it fails.
    // `isFree` is written only on an ok result, so it must not be read otherwise.
    if (device->isFsGetFileInfoFromPathSupported())
    {
        norvane::MidiRpcFsSampleGetFileInfoFromPathV1Response::Data info;
        const auto result = device->fsGetFileInfoFromPath (path, info);
        if (result.ok)
            isFree = ! holdsASampleFile (info);
        return result;
    }
    if (device->isFsRawGetFileInfoFromPathSupported())
    {
        norvane::MidiRpcFsRawGetFileInfoFromPathV1Response::Data info;
        const auto result = device->fsRawGetFileInfoFromPath (path, info);
        if (result.ok)
            isFree = info.size == 0 && info.hash == 0;
        return result;
    }
    return { false, {} };
}

float progressFraction (uint64_t done, uint64_t total)
{
    // Avoids 0 / 0, which would give NaN. The fraction is not clamped: it exceeds 1 when done is
    // larger than total.
    if (total == 0)
        return 0.0f;
    return static_cast<float> (done) / static_cast<float> (total);
}

norvane::midi_rpc::ProgressCallback makeProgressCallback (FerrinJob& job, std::function<float (const norvane::midi_rpc::ProgressInfo&)> ownFraction)
{
    // The job is captured by reference, so the callback must not outlive it. A stop request takes
    // effect at the next progress report, when `abort` is set. Without `ownFraction` the reported
    // progress is passed on as it is.
    return [&job, ownFraction = std::move (ownFraction)] (const norvane::midi_rpc::ProgressInfo& info, bool& abort) {
        abort = job.shouldStop();
        auto shown = info;
        if (ownFraction)
            shown.progress = ownFraction (info);
        job.setProgress (shown);
    };
}

juce::String whyDataSlotIsNotFree (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& slotPath)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    // The path must have no trailing "/", because the slot number is read from the text after the
    // last one.
    const auto lastSlash = slotPath.lastIndexOfChar ('/');
    const auto folder = slotPath.substring (0, juce::jmax (0, lastSlash));
    const auto slotNumber = std::atoi (slotPath.substring (lastSlash + 1).toRawUTF8());

    norvane::MidiRpcDataListResponse::Data listing;
    const auto listed = device.dataList (toDeviceCharset (folder), slotNumber, slotNumber + 1, listing);
    // An unanswered or refused query counts as not free, so a slot is reported free only when its
    // entry was seen and is not in use.
    if (! listed.ok || listing.ok == 0)
        return "Could not verify that target position is empty.";
    if (listing.entries.empty())
        return "Verification list is empty.";
    if (listing.entries.front().inUse)
        return "Position already contains data. Refresh the listing and try again.";
    return {};
}
