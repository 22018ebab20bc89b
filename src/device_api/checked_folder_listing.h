#pragma once

#include <functional>
#include <string>

#include "device_api/rpc_device_ifc.h"

namespace norvane::midi_rpc
{
// A folder listing that a job may act on. The listing answer carries no status: a device that
// refuses to list a folder answers with no entries, exactly as it lists an empty one, and asking
// again cannot tell the two apart. An answer with entries is the folder's. An answer without is
// believed only once the folder, with a marker folder placed in it, lists that marker and nothing
// else; the marker is removed again before this returns (its removal is tried more than once, and a
// marker that stays anyway is removed, and left out, by the next listing of that folder). No
// check without that write is known, since a refused listing carries no status: only listings
// that an empty answer would turn into a deletion or into a Done use it.
struct CheckedFolderListing
{
    enum class Outcome
    {
        listed,      // `entries` is what the folder holds; none for a folder shown to be empty
        refused,     // no entries, and with the marker in it still none: the device refused the listing
        unconfirmed, // no entries, and no marker could be placed (a folder the file system does not
                     // hold, or a device that cannot make one); `error` says why
        failed,      // a request failed; `error` is its text
    };

    Outcome outcome = Outcome::failed;
    RpcDeviceIfc::FsEntries entries;
    juce::String error;

    bool isListed() const { return outcome == Outcome::listed; }
};

// One listing of `folder` (device character set) with the entries in `entries`.
using FolderListingCall = std::function<RpcCallResult (const std::string& folder, RpcDeviceIfc::FsEntries& entries)>;

// Lists `folder` (device character set) on the raw or the sample file system; the marker is made
// and removed on the same one. `list` replaces the blocking listing request where the caller waits
// its own way. Runs on a job or planning thread: every request blocks.
CheckedFolderListing listFolderChecked (RpcDeviceIfc& device, bool rawFileSystem, const std::string& folder, const FolderListingCall& list = {});

// The second half of listFolderChecked, for a caller that has had an answer with no entries.
CheckedFolderListing showFolderEmpty (RpcDeviceIfc& device, bool rawFileSystem, const std::string& folder, const FolderListingCall& list = {});

// Takes every marker folder out of `entries`, a listing of `folder`, and removes it from the device:
// one found there is what a check whose removal failed left behind, never part of what the folder
// holds. True when there was one; the listing is then the folder's own answer, not a refusal.
// Blocks, as listFolderChecked does; a removal that fails again is logged, and the next listing goes on.
bool clearLeftMarkers (RpcDeviceIfc& device, bool rawFileSystem, const std::string& folder, RpcDeviceIfc::FsEntries& entries);

// The same for a listing that must not wait: the removal is asked for and not waited for.
bool dropLeftMarkers (RpcDeviceIfc& device, bool rawFileSystem, const std::string& folder, RpcDeviceIfc::FsEntries& entries);

// The marker folder's name; it never belongs to what a folder holds.
inline constexpr const char* listingMarkerName = ".ferrin-listing-check";
} // namespace norvane::midi_rpc
