#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device_link/messages/data_store_messages.h"

namespace ferrin::testing
{
struct SimulatedSlot
{
    static constexpr uint16_t readable = 0x0002;
    static constexpr uint16_t writable = 0x0004;

    std::string name;
    std::vector<uint8_t> content;
    uint16_t flags = readable | writable;
    bool inUse = false;
    // The slot's metadata document, read at "<slot path>/.metadata"; absent: that read is refused.
    std::optional<std::vector<uint8_t>> metadata {};

    bool operator== (const SimulatedSlot&) const = default;
};

// The data store: folders ("/projects", "/soundbanks/<bank>") of numbered slots, addressed as the
// folder's path, "/" and the slot number. Not locked (the simulator guards it).
class SimulatedDataStore
{
public:
    // A folder of slots, with its parents (which then list it as a sub-folder).
    void addFolder (const std::string& path);
    // Creates the folder when missing and replaces the slot.
    void setSlot (const std::string& folder, int number, SimulatedSlot slot);

    SimulatedSlot* slot (const std::string& slotPath);
    const SimulatedSlot* slot (const std::string& slotPath) const;
    bool isFolder (const std::string& path) const;

    // Sub-folders (kind 1) then slots (kind 2), names cut as a listing carries them (listedName); a
    // range other than (0, 0) keeps the entries whose number (slot number, or index for a
    // sub-folder) lies in [rangeStart, rangeEnd). No value for a missing folder.
    std::optional<std::vector<norvane::MidiRpcDataListResponse::Entry>> list (const std::string& folder, int rangeStart, int rangeEnd) const;

    // The device's slot operations: the refusal text, or nothing when done.
    std::optional<std::string> move (const std::string& source, const std::string& destination);
    std::optional<std::string> copy (const std::string& source, const std::string& destination);
    std::optional<std::string> swap (const std::string& first, const std::string& second);
    std::optional<std::string> clear (const std::string& path);
    std::optional<std::string> rename (const std::string& path, const std::string& newName);

    // Refusal texts shared with the read and write handlers.
    static std::optional<std::string> checkReadable (const SimulatedSlot* slot);
    static std::optional<std::string> checkWritable (const SimulatedSlot* slot);

    uint64_t bytesStored() const;

    // An entry listed as it is, after the folder's own: lets a test hand the system names that no
    // folder of this store can have ("", ".", "..", a repeated name).
    void addListedEntry (const std::string& folder, norvane::MidiRpcDataListResponse::Entry entry);

private:
    std::map<std::string, std::map<int, SimulatedSlot>> folders { { "/", {} } };
    std::map<std::string, std::vector<norvane::MidiRpcDataListResponse::Entry>> listedEntries;
};
} // namespace ferrin::testing
