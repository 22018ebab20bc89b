/*
 * Converts directory and data-store entries from the device's messages into the cached form, with
 * names translated from the device's character set.
 */
#include "state/listing_entries.h"

#include "device_api/device_charset.h"

namespace
{
constexpr uint8_t folderType = 'D';
constexpr uint32_t folderKind = 1;
constexpr uint32_t slotKind = 2;
constexpr uint16_t readableFlag = 0x02;
constexpr uint16_t writableFlag = 0x04;
} // namespace

FileListingEntry makeFileListingEntry (const norvane::FsDirEntry& entry, const juce::String& location, int deviceIndex)
{
    return { fromDeviceCharset (entry.name), location, deviceIndex, entry.size, entry.hash, entry.type == folderType };
}

DataListingEntry makeListingEntry (const norvane::MidiRpcDataListResponse::Entry& entry)
{
    // Replaced in a copy of the raw bytes, before conversion: "A/B?" becomes "A_B_".
    auto bytes = entry.name;
    for (auto& c : bytes)
        if (c == '/' || c == '?')
            c = '_';

    DataListingEntry result;
    result.name = fromDeviceCharset (bytes);
    if (entry.kind == folderKind)
    {
        // A folder has no slot; its size and flags keep their defaults.
        result.slot = -1;
        result.isDirectory = true;
        return result;
    }
    result.slot = entry.slot;
    result.size = entry.size;
    result.inUse = entry.inUse;
    // Flags count for slotKind alone: 0x06 gives both rights, 0x02 only reading, and another kind
    // gets neither.
    result.readable = entry.kind == slotKind && (entry.flags & readableFlag) != 0;
    result.writable = entry.kind == slotKind && (entry.flags & writableFlag) != 0;
    return result;
}
