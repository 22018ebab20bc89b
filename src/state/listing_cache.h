#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include <concurrentqueue.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "base/stoppable_thread.h"

#include "state/device_collection.h"
#include "state/listing_cache_ifc.h"

struct ListingCacheTiming
{
    // Pause while the device has not finished its handshake, is missing, or a pass failed.
    int retryIntervalMs = 1000;
    // The wait while there is nothing to list, for tests.
    WaitHooks idleWait {};
};

// Lists the served device's storages on a background thread and keeps the latest listing of each
// path; a device that becomes connected gets its whole data store listed recursively.
class ListingCache : public juce::Thread, public juce::ValueTree::Listener, public juce::AsyncUpdater, public ListingCacheIfc
{
public:
    // Below a recursive refresh's start: deeper folders are not listed.
    static constexpr int maxRecursiveDepth = 32;

    struct CheckRequest
    {
        int fsType = 0;
        juce::String path;
        bool recursive = false;
        // Of a recursive refresh: how far below its start, and the paths it has listed so far.
        int depth = 0;
        std::shared_ptr<std::set<juce::String>> listed;
    };

    ListingCache (DeviceCollectionIfc& registry, juce::ValueTree devices, ListingCacheTiming timing = {});
    ~ListingCache() override;

    std::vector<FileListingEntry> getSampleListing (const juce::String& path) override;
    std::vector<FileListingEntry> getRawListing (const juce::String& path) override;
    std::vector<DataListingEntry> getDataListing (const juce::String& path) override;
    bool hasListing (int fsType, const juce::String& path) override;
    using Listener = ListingCacheIfc::Listener;
    void addListener (Listener* listener) override;
    void removeListener (Listener* listener) override;
    size_t getNumPendingRequests() override;

    void requestRefresh (int fsType, const juce::String& path) override;
    void requestRecursiveRefresh (int fsType);
    void reset();
    int getCurrentDeviceIndex() const { return currentDeviceIndex.load(); }

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void handleAsyncUpdate() override;
    void run() override;

private:
    using FileListings = std::unordered_map<juce::String, std::vector<FileListingEntry>>;
    using DataListings = std::unordered_map<juce::String, std::vector<DataListingEntry>>;

    void enqueue (CheckRequest request);
    void pass();
    void serve (norvane::midi_rpc::RpcDeviceIfc& device, int deviceIndex, CheckRequest request);
    void finish (const CheckRequest& request, const std::vector<std::string>& subfolders);
    // Empty when the thread is told to exit first; the answer then goes nowhere.
    template <class T>
    std::optional<T> await (std::future<T> future);
    void clearListings();

    std::atomic<int> currentDeviceIndex { 0 };
    juce::ValueTree devicesNode;
    DeviceCollectionIfc* registry;
    std::shared_mutex sampleLock, rawLock, dataLock;
    FileListings sampleListings;
    FileListings rawListings;
    DataListings dataListings;
    moodycamel::ConcurrentQueue<CheckRequest> requestQueue;
    moodycamel::ConcurrentQueue<CheckRequest> doneQueue;
    juce::ListenerList<Listener> listeners;
    const ListingCacheTiming timing;
};
