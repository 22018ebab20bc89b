/*
 * Serves folder listings of one connected device at a time from three path-keyed maps, which a
 * background thread fills. A refresh request goes into requestQueue and wakes the thread. Each
 * pass takes at most one request, asks the device, stores the answer and puts the path into
 * doneQueue. An async update then empties doneQueue and hands listeners a fresh copy from the
 * maps. currentDeviceIndex ties it together: 0 means no device is served, so requests are ignored,
 * and an answer is stored only while the index still matches the device it came from.
 */
#include "state/listing_cache.h"

#include "base/log.h"
#include "base/stoppable_thread.h"
#include "device_api/checked_folder_listing.h"
#include "device_api/device_charset.h"
#include "state/identifiers.h"
#include "state/path_strings.h"

using norvane::midi_rpc::RpcDeviceIfc;

namespace
{
constexpr int sampleFs = 0;
constexpr int rawFs = 1;
constexpr int dataFs = 2;
constexpr int deviceChangeStopMs = 1000;
constexpr int destructionStopMs = 10000;

// Guards the recursion: an empty name would lead back to the parent, and "." or ".." would spell
// known folders as new paths, such as "/a/.", which the set of listed paths cannot recognise.
bool isListableName (const std::string& name)
{
    return ! name.empty() && name != "." && name != "..";
}

// The copy is made while the shared lock is held, so callers never hold a reference into a map the
// thread may change. An unknown path gives an empty listing, just like an empty folder; hasListing
// tells the two apart.
template <class Map>
auto copyListing (std::shared_mutex& lock, const Map& map, const juce::String& path)
{
    const std::shared_lock<std::shared_mutex> guard (lock);
    const auto entry = map.find (path);
    return entry == map.end() ? typename Map::mapped_type {} : entry->second;
}

// Stores a listing only while the device it came from is still the served one. Checked under the
// map's lock, and a device change sets the new index before it clears the maps: a listing that
// arrives late from the previous device is dropped or cleared, never shown as the new one's.
template <class Map>
bool storeListing (std::shared_mutex& lock, Map& map, const std::atomic<int>& servedIndex, int listedIndex,
                   const juce::String& path, typename Map::mapped_type listing)
{
    const std::unique_lock<std::shared_mutex> guard (lock);
    if (servedIndex.load() != listedIndex)
        return false;
    // Replaces the whole listing, so entries that are gone from the device disappear here too.
    map[path] = std::move (listing);
    return true;
}
} // namespace

// The registry is kept as a plain pointer and must outlive the cache. The thread is not started
// here but when a device becomes connected.
ListingCache::ListingCache (DeviceCollectionIfc& r, juce::ValueTree devices, ListingCacheTiming t)
    : juce::Thread ("Bg listing thread"), devicesNode (std::move (devices)), registry (&r), timing (t)
{
    devicesNode.addListener (this);
}

ListingCache::~ListingCache()
{
    // The order matters: without the tree listener no connection can restart the thread, and index
    // 0 makes storeListing drop a late answer. The pending update is cancelled last, because the
    // thread can trigger one until it has stopped.
    devicesNode.removeListener (this);
    currentDeviceIndex = 0;
    if (isThreadRunning())
        stopThreadWithoutKill (*this, destructionStopMs);
    cancelPendingUpdate();
}

std::vector<FileListingEntry> ListingCache::getSampleListing (const juce::String& path)
{
    return copyListing (sampleLock, sampleListings, path);
}

std::vector<FileListingEntry> ListingCache::getRawListing (const juce::String& path)
{
    return copyListing (rawLock, rawListings, path);
}

std::vector<DataListingEntry> ListingCache::getDataListing (const juce::String& path)
{
    return copyListing (dataLock, dataListings, path);
}

bool ListingCache::hasListing (int fsType, const juce::String& path)
{
    auto has = [&path] (std::shared_mutex& lock, const auto& map) {
        const std::shared_lock<std::shared_mutex> guard (lock);
        return map.count (path) != 0;
    };
    switch (fsType)
    {
        case sampleFs: return has (sampleLock, sampleListings);
        case rawFs: return has (rawLock, rawListings);
        case dataFs: return has (dataLock, dataListings);
        default: return false;
    }
}

void ListingCache::addListener (ListingCacheIfc::Listener* listener)
{
    listeners.add (listener);
}

void ListingCache::removeListener (ListingCacheIfc::Listener* listener)
{
    listeners.remove (listener);
}

size_t ListingCache::getNumPendingRequests()
{
    // An estimate, as the queue is used by several threads; a request already taken by the thread
    // no longer counts.
    return requestQueue.size_approx();
}

void ListingCache::enqueue (CheckRequest request)
{
    // Queued before the notification, so that the woken thread finds the request.
    requestQueue.enqueue (std::move (request));
    notify();
}

void ListingCache::requestRefresh (int fsType, const juce::String& path)
{
    if (currentDeviceIndex == 0)
        return;
    enqueue ({ fsType, path, false, 0, nullptr });
}

void ListingCache::requestRecursiveRefresh (int fsType)
{
    if (currentDeviceIndex == 0)
        return;
    enqueue ({ fsType, "/", true, 0, nullptr });
}

// Ends service without waiting for the thread: index 0 comes first, so new requests are refused
// and an answer under way is not stored. The maps keep their listings until the next device
// connects, so the getters still answer from them.
void ListingCache::reset()
{
    currentDeviceIndex = 0;
    signalThreadShouldExit();
    CheckRequest dropped;
    while (requestQueue.try_dequeue (dropped))
    {}
    while (doneQueue.try_dequeue (dropped))
    {}
}

// Takes the three locks one after another, never two together; a reader may briefly see one map
// emptied and another still filled.
void ListingCache::clearListings()
{
    {
        const std::unique_lock<std::shared_mutex> guard (sampleLock);
        sampleListings.clear();
    }
    {
        const std::unique_lock<std::shared_mutex> guard (rawLock);
        rawListings.clear();
    }
    const std::unique_lock<std::shared_mutex> guard (dataLock);
    dataListings.clear();
}

// Starts service for a device whose connected flag turned true. The index already served is
// ignored, but after reset the index is 0, so the same device connecting again is listed afresh.
void ListingCache::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property != IDs::connected || node.getParent() != devicesNode || ! (bool) node.getProperty (IDs::connected, false))
        return;
    const int deviceIndex = node.getProperty (IDs::deviceIndex, 0);
    if (deviceIndex == currentDeviceIndex)
        return;

    // The old thread is stopped before the index changes. The new index must be set before the
    // request, which is refused at 0, and the request is queued before the start so that the first
    // pass finds work.
    if (isThreadRunning())
        stopThreadWithoutKill (*this, deviceChangeStopMs);
    // Paths of another device would show up as this one's until listed again.
    currentDeviceIndex = deviceIndex;
    clearListings();
    requestRecursiveRefresh (dataFs);
    startThread();
}

void ListingCache::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != devicesNode)
        return;
    if ((int) child.getProperty (IDs::deviceIndex, 0) == currentDeviceIndex)
        reset();
}

void ListingCache::handleAsyncUpdate()
{
    if (currentDeviceIndex == 0)
        return;
    CheckRequest done;
    // Triggers merge, so one callback may have many finished requests to announce. The queue
    // carries only paths: if one path finished twice, both announcements deliver its newest
    // listing.
    while (doneQueue.try_dequeue (done))
    {
        switch (done.fsType)
        {
            case sampleFs:
            {
                const auto listing = getSampleListing (done.path);
                listeners.call ([&] (Listener& l) { l.sampleListingChanged (done.path, listing); });
                break;
            }
            case rawFs:
            {
                const auto listing = getRawListing (done.path);
                listeners.call ([&] (Listener& l) { l.rawListingChanged (done.path, listing); });
                break;
            }
            case dataFs:
            {
                const auto listing = getDataListing (done.path);
                listeners.call ([&] (Listener& l) { l.dataListingChanged (done.path, listing); });
                break;
            }
            default: break;
        }
    }
}

// Waits in short slices instead of blocking, so a stop is noticed while the device is still
// silent. An exception held by the future is rethrown by get() and caught in run().
template <class T>
std::optional<T> ListingCache::await (std::future<T> future)
{
    while (future.wait_for (std::chrono::milliseconds (exitCheckSliceMs)) != std::future_status::ready)
        if (threadShouldExit())
            return std::nullopt;
    return future.get();
}

void ListingCache::run()
{
    while (! threadShouldExit())
    {
        try
        {
            pass();
        }
        catch (const std::exception& e)
        {
            // One failed listing must not end the listing for the rest of the session.
            ferrin::log::error ("Exception is listing cache: {}", e.what());
            pauseUnlessExiting (*this, timing.retryIntervalMs);
        }
        if (doneQueue.size_approx() > 0)
            triggerAsyncUpdate();
    }
}

// Handles at most one request. The device checks come before the dequeue, so a request stays
// queued through the retry pauses.
void ListingCache::pass()
{
    if (currentDeviceIndex <= 0 || requestQueue.size_approx() == 0)
    {
        // Without a time limit: a refresh request and a stop both notify the thread.
        waitOnOwnEvent (*this, -1, timing.idleWait);
        return;
    }

    // Read once and carried along to storeListing, which compares it with the index served when
    // the answer arrives.
    const int deviceIndex = currentDeviceIndex;
    // The locked pointer keeps the device alive until serve returns, even if the registry lets go
    // of it meanwhile.
    auto device = registry->getDevice (deviceIndex).lock();
    if (device == nullptr)
    {
        // Between a device's retirement and the reset its node's removal brings.
        pauseUnlessExiting (*this, timing.retryIntervalMs);
        return;
    }
    // An empty suffix is taken as a handshake that has not finished yet.
    if (device->getSoftwareVersion().versionSuffix.empty())
    {
        pauseUnlessExiting (*this, timing.retryIntervalMs);
        return;
    }

    CheckRequest request;
    if (requestQueue.try_dequeue (request))
        serve (*device, deviceIndex, std::move (request));
}

void ListingCache::serve (RpcDeviceIfc& device, int deviceIndex, CheckRequest request)
{
    if (request.recursive)
    {
        // The starting request brings no set; the one made here is shared by all requests that
        // descend from it. A path already in it is dropped before the device is asked.
        if (request.listed == nullptr)
            request.listed = std::make_shared<std::set<juce::String>>();
        if (! request.listed->insert (request.path).second)
            return;
    }

    // Only the call to the device uses the converted path; maps, listeners and log keep the
    // requested spelling.
    const auto devicePath = toDeviceCharset (request.path);
    std::vector<std::string> subfolders;

    if (request.fsType == sampleFs || request.fsType == rawFs)
    {
        const bool sample = request.fsType == sampleFs;
        if (! (sample ? device.isFsReadDirSupported() : device.isFsRawReadDirSupported()))
        {
            ferrin::log::error ("Refresh request failed. {} system not supported by this device. Path requested: {} ",
                                sample ? "Sample" : "Raw", request.path);
            return;
        }
        auto answer = await (sample ? device.fsReadDirAsync (devicePath) : device.fsRawReadDirAsync (devicePath));
        if (! answer)
            return;
        // A marker folder that a job's check left is no folder of the user's: never shown, and removed.
        norvane::midi_rpc::dropLeftMarkers (device, ! sample, devicePath, *answer);
        std::vector<FileListingEntry> listing;
        listing.reserve (answer->size());
        for (const auto& entry : *answer)
        {
            listing.push_back (makeFileListingEntry (entry, request.path, deviceIndex));
            // Subfolder names are kept in the device's own bytes; finish converts them when it
            // builds the paths.
            if (listing.back().isDirectory)
                subfolders.push_back (entry.name);
        }
        const auto stored = sample ? storeListing (sampleLock, sampleListings, currentDeviceIndex, deviceIndex, request.path, std::move (listing))
                                   : storeListing (rawLock, rawListings, currentDeviceIndex, deviceIndex, request.path, std::move (listing));
        if (! stored)
            return;
    }
    else if (request.fsType == dataFs)
    {
        if (! device.isDataListSupported())
        {
            ferrin::log::error ("Refresh request failed. Data system not supported by this device. Path requested: {} ", request.path);
            return;
        }
        auto answer = await (device.dataListAsync (devicePath));
        if (! answer)
            return;
        // A refusal is not an empty folder: keep what was known and tell nobody.
        if (answer->ok == 0)
        {
            ferrin::log::error ("Data listing of {} refused: {}", request.path, answer->message);
            return;
        }
        std::vector<DataListingEntry> listing;
        listing.reserve (answer->entries.size());
        for (const auto& entry : answer->entries)
        {
            listing.push_back (makeListingEntry (entry));
            if (entry.isFolder)
                subfolders.push_back (entry.name);
        }
        if (! storeListing (dataLock, dataListings, currentDeviceIndex, deviceIndex, request.path, std::move (listing)))
            return;
    }
    else
    {
        return;
    }

    // On a stop the listing stays stored, but nobody is told and no subfolders are queued.
    if (threadShouldExit())
        return;
    finish (request, subfolders);
}

void ListingCache::finish (const CheckRequest& request, const std::vector<std::string>& subfolders)
{
    doneQueue.enqueue ({ request.fsType, request.path, request.recursive, 0, nullptr });
    triggerAsyncUpdate();

    if (! request.recursive)
        return;
    // The start has depth 0, so a folder at depth 32 is still listed and announced, while its
    // subfolders, at 33, are not queued.
    if (request.depth >= maxRecursiveDepth)
    {
        ferrin::log::warn ("Recursive listing stops at {}: deeper than {} folders", request.path, maxRecursiveDepth);
        return;
    }
    const auto parent = ensureTrailingSlash (request.path);
    for (const auto& name : subfolders)
        if (isListableName (name))
            requestQueue.enqueue ({ request.fsType, parent + fromDeviceCharset (name), true, request.depth + 1, request.listed });
}
