#pragma once

#include <vector>

#include <juce_core/juce_core.h>

#include "state/listing_entries.h"

// The background listings of the served device, as the explorers and pages see them.
// fsType: 0 the sample file system, 1 the raw file system, 2 the data store.
class ListingCacheIfc
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Called on the message thread with the cache's current copy for the path.
        virtual void sampleListingChanged (const juce::String& /*path*/, const std::vector<FileListingEntry>& /*listing*/) {}
        virtual void rawListingChanged (const juce::String& /*path*/, const std::vector<FileListingEntry>& /*listing*/) {}
        virtual void dataListingChanged (const juce::String& /*path*/, const std::vector<DataListingEntry>& /*listing*/) {}
    };

    virtual ~ListingCacheIfc() = default;
    virtual std::vector<FileListingEntry> getSampleListing (const juce::String& path) = 0;
    virtual std::vector<FileListingEntry> getRawListing (const juce::String& path) = 0;
    virtual std::vector<DataListingEntry> getDataListing (const juce::String& path) = 0;
    virtual bool hasListing (int fsType, const juce::String& path) = 0;
    virtual void addListener (Listener* listener) = 0;
    virtual void removeListener (Listener* listener) = 0;
    virtual size_t getNumPendingRequests() = 0;
    // Lists the folder anew in the background; its listeners hear the result.
    virtual void requestRefresh (int fsType, const juce::String& path) = 0;
};
