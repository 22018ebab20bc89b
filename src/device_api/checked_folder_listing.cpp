#include "device_api/checked_folder_listing.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "base/log.h"
#include "base/thread_checks.h"
#include "device_api/rpc_device_calls.h"

namespace norvane::midi_rpc
{
namespace
{
// What making or removing the marker may take once the caller was told to exit.
constexpr int markerCleanupMs = 5000;
// A refused removal is asked for again, since a marker that stays is a folder in the user's
// folder; a link that failed is not, as the next listing of the folder removes what stayed.
constexpr int markerRemovalAttempts = 3;

// A folder, so that a file of the user's of that name is never taken for the marker.
bool namesListingMarker (const FsDirEntry& entry)
{
    const auto slash = entry.name.find_last_of ('/');
    return entry.type == 0x44 && (slash == std::string::npos ? entry.name : entry.name.substr (slash + 1)) == listingMarkerName;
}

std::string markerPathIn (const std::string& folder)
{
    return folder + (! folder.empty() && folder.back() == '/' ? "" : "/") + listingMarkerName;
}

// The markers of the checks under way: another listing of the folder meanwhile leaves such a one
// alone, as the check's own second listing must find it.
struct MarkersInUse
{
    std::mutex lock;
    std::multiset<std::string> paths;

    bool holds (const std::string& marker)
    {
        const std::scoped_lock hold (lock);
        return paths.contains (marker);
    }
};

MarkersInUse& markersInUse()
{
    static MarkersInUse markers;
    return markers;
}

class MarkerInUse
{
public:
    explicit MarkerInUse (std::string m) : marker (std::move (m))
    {
        const std::scoped_lock hold (markersInUse().lock);
        markersInUse().paths.insert (marker);
    }
    ~MarkerInUse()
    {
        const std::scoped_lock hold (markersInUse().lock);
        markersInUse().paths.erase (markersInUse().paths.find (marker));
    }
    MarkerInUse (const MarkerInUse&) = delete;
    MarkerInUse& operator= (const MarkerInUse&) = delete;

private:
    const std::string marker;
};

RpcCallResult removeMarker (RpcDeviceIfc& device, bool rawFileSystem, const std::string& marker)
{
    RpcCallResult removed;
    for (int attempt = 0; attempt < markerRemovalAttempts; ++attempt)
    {
        {
            const CleanupCalls finishing (markerCleanupMs);
            removed = rawFileSystem ? device.fsRawDeleteDir (marker) : device.fsDeleteDir (marker);
        }
        if (removed.ok || removed.error != device_texts::deviceFailed)
            break;
    }
    if (! removed.ok)
        ferrin::log::error ("Could not remove the listing marker {}: {}", marker, removed.error);
    return removed;
}

// Takes any marker out of the listing: true when there was one. `remove` gets the path of one that an
// earlier check left (not one whose check is running now).
template <typename Remove>
bool takeOutLeftMarkers (const std::string& folder, RpcDeviceIfc::FsEntries& entries, Remove&& remove)
{
    if (std::erase_if (entries, namesListingMarker) == 0)
        return false;
    const auto marker = markerPathIn (folder);
    if (markersInUse().holds (marker))
        return true;
    ferrin::log::warn ("Removing the listing marker {} that an earlier check left", marker);
    remove (marker);
    return true;
}
} // namespace

bool clearLeftMarkers (RpcDeviceIfc& device, bool rawFileSystem, const std::string& folder, RpcDeviceIfc::FsEntries& entries)
{
    return takeOutLeftMarkers (folder, entries, [&] (const std::string& marker) {
        // Its failure is logged there; the next listing of the folder tries again.
        (void) removeMarker (device, rawFileSystem, marker);
    });
}

bool dropLeftMarkers (RpcDeviceIfc& device, bool rawFileSystem, const std::string& folder, RpcDeviceIfc::FsEntries& entries)
{
    return takeOutLeftMarkers (folder, entries, [&] (const std::string& marker) {
        try
        {
            auto onFailure = [marker] { ferrin::log::error ("Could not remove the listing marker {}", marker); };
            // The answer is not waited for: the future of a promise lets go without blocking.
            if (rawFileSystem)
                device.fsRawDeleteDirAsync (marker, std::move (onFailure));
            else
                device.fsDeleteDirAsync (marker, std::move (onFailure));
        }
        catch (const std::exception& e)
        {
            ferrin::log::error ("Could not remove the listing marker {}: {}", marker, e.what());
        }
    });
}

CheckedFolderListing listFolderChecked (RpcDeviceIfc& device, bool rawFileSystem, const std::string& folder, const FolderListingCall& list)
{
    CheckedFolderListing result;
    const auto listed = list ? list (folder, result.entries) : rawFileSystem ? device.fsRawReadDir (folder, result.entries)
                                                                             : device.fsReadDir (folder, result.entries);
    if (! listed.ok)
        return { CheckedFolderListing::Outcome::failed, {}, listed.error };
    // A marker listed shows the answer to be the folder's own, as the check would.
    const bool markerListed = clearLeftMarkers (device, rawFileSystem, folder, result.entries);
    if (result.entries.empty() && ! markerListed)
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
    const MarkerInUse inUse (marker);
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
    const auto removed = removeMarker (device, rawFileSystem, marker);
    if (! removed.ok)
        return { Outcome::failed, {}, "a folder made to check the listing could not be removed: " + removed.error };
    if (! listedAgain.ok)
        return { Outcome::failed, {}, listedAgain.error };
    if (std::none_of (again.begin(), again.end(), namesListingMarker))
        return { Outcome::refused, {}, "the device refused to list it" };

    std::erase_if (again, namesListingMarker);
    return { Outcome::listed, std::move (again), {} };
}
} // namespace norvane::midi_rpc
