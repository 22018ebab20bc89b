#pragma once

#include <cstdint>
#include <vector>

#include <juce_core/juce_core.h>

#include "device_link/messages/all_messages.h"

// One cached entry of a sample or raw file-system listing.
struct FileListingEntry
{
    juce::String name;
    juce::String location; // the listed folder, as requested
    int deviceIndex = 0;
    uint32_t size = 0;
    uint32_t hash = 0;
    bool isDirectory = false;
    bool operator== (const FileListingEntry&) const = default;
};

// One cached entry of a data-store listing.
struct DataListingEntry
{
    juce::String name;
    int slot = 0;
    int size = 0;
    bool isDirectory = false;
    bool inUse = false;
    bool readable = false;
    bool writable = false;
    bool operator== (const DataListingEntry&) const = default;
};

FileListingEntry makeFileListingEntry (const norvane::FsDirEntry& entry, const juce::String& location, int deviceIndex);
// A slot name may hold '/' and '?'; shown names must not look like paths or unknown characters.
DataListingEntry makeListingEntry (const norvane::MidiRpcDataListResponse::Entry& entry);
