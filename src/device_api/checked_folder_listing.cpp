#include "device_api/checked_folder_listing.h"

#include <algorithm>

#include "base/log.h"
#include "base/thread_checks.h"
#include "device_api/rpc_device_calls.h"

namespace norvane::midi_rpc
{
namespace
{
// What making or removing the marker may take once the caller was told to exit.
constexpr int markerCleanupMs = 5000;

bool namesListingMarker (const FsDirEntry& entry)
{
    const auto slash = entry.name.find_last_of ('/');
    return (slash == std::string::npos ? entry.name : entry.name.substr (slash + 1)) == listingMarkerName;
}

std::string markerPathIn (const std::string& folder)
{
    return folder + (! folder.empty() && folder.back() == '/' ? "" : "/") + listingMarkerName;
}
} // namespace

CheckedFolderListing listFolderChecked (RpcDeviceIfc& device, bool rawFileSystem, const std::string& folder, const FolderListingCall& list)
{
    CheckedFolderListing result;
    const auto listed = list ? list (folder, result.entries) : rawFileSystem ? device.fsRawReadDir (folder, result.entries)
                                                                             : device.fsReadDir (folder, result.entries);
    if (! listed.ok)
        return { CheckedFolderListing::Outcome::failed, {}, listed.error };
    if (result.entries.empty())
        return showFolderEmpty (device, rawFileSystem, folder, list);
    result.outcome = CheckedFolderListing::Outcome::listed;
    return result;
}

CheckedFolderListing showFolderEmpty (RpcDeviceIfc& device, bool rawFileSystem, const std::string& folder, const FolderListingCall& list)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    using Outcome = CheckedFolderListing::Outcome;
    const bool canMark = rawFileSystem ? device.isFsRawCreateDirSupported() && device.isFsRawDeleteDirSupported()
                                       : device.isFsCreateDirSupported() && device.isFsDeleteDirSupported();
    if (! canMark)
        return { Outcome::unconfirmed, {}, "the device listed no entries, and it cannot be checked that the folder is empty" };

    // Once asked for, the marker is waited for and removed across an exit request (within the
    // clean-up's time): a marker made on the device but never removed would stay in the user's folder.
    if (callerAskedToExit())
        return { Outcome::failed, {}, device_texts::aborted };
    const auto marker = markerPathIn (folder);
    RpcCallResult made;
    {
        const CleanupCalls finishing (markerCleanupMs);
        made = rawFileSystem ? device.fsRawCreateDir (marker) : device.fsCreateDir (marker);
    }
    if (! made.ok)
        return { Outcome::unconfirmed, {}, "the device listed no entries, and checking that the folder is empty failed: " + made.error };
    RpcDeviceIfc::FsEntries again;
    const auto listedAgain = list ? list (folder, again) : rawFileSystem ? device.fsRawReadDir (folder, again)
                                                                         : device.fsReadDir (folder, again);
    RpcCallResult removed;
    {
        const CleanupCalls finishing (markerCleanupMs);
        removed = rawFileSystem ? device.fsRawDeleteDir (marker) : device.fsDeleteDir (marker);
    }
    if (! removed.ok)
    {
        ferrin::log::error ("Could not remove the listing marker {}: {}", marker, removed.error);
        return { Outcome::failed, {}, "a folder made to check the listing could not be removed: " + removed.error };
    }
    if (! listedAgain.ok)
        return { Outcome::failed, {}, listedAgain.error };
    if (std::none_of (again.begin(), again.end(), namesListingMarker))
        return { Outcome::refused, {}, "the device refused to list it" };

    std::erase_if (again, namesListingMarker);
    return { Outcome::listed, std::move (again), {} };
}
} // namespace norvane::midi_rpc
