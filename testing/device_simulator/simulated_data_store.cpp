/*
 * Keeps numbered slots under normalised folder paths and carries out the device's slot operations
 * on them. An operation looks its slots up by path, passes the pointers, null for a missing slot,
 * through checkReadable or checkWritable, and changes something only after its last check has
 * passed, so a refusal leaves the store as it was. A listing puts together sub-folders, then
 * slots, then any extra entries registered for that folder.
 */
#include "testing/device_simulator/simulated_data_store.h"

#include <charconv>

#include "testing/device_simulator/simulated_file_system.h"

namespace ferrin::testing
{
namespace
{
// "/projects/12" -> ("/projects", 12); nothing for a path without a decimal slot number at its end.
std::optional<std::pair<std::string, int>> splitSlotPath (const std::string& raw)
{
    const auto path = normaliseDevicePath (raw);
    if (! path || *path == "/")
        return std::nullopt;
    const auto slash = path->find_last_of ('/');
    const auto digits = path->substr (slash + 1);
    int number = 0;
    const auto [end, error] = std::from_chars (digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character that is no digit, so the end check refuses "12a",
    // and a number too large for int comes back as an error. Leading zeros pass: "/projects/012"
    // names slot 12.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return std::make_pair (parentDevicePath (*path), number);
}

// The flags stay as they are, so a slot keeps its protection settings when its content goes.
void emptySlot (SimulatedSlot& s)
{
    s.name.clear();
    s.content.clear();
    s.inUse = false;
    s.metadata.reset();
}
} // namespace

void SimulatedDataStore::addFolder (const std::string& raw)
{
    const auto path = normaliseDevicePath (raw);
    if (! path)
        return;
    // Climbs to the nearest folder that exists, creating each level on the way. The root is there
    // from the start, so the loop ends: "/soundbanks/A" is made first, then "/soundbanks", and "/"
    // stops it.
    for (auto p = *path; ! folders.contains (p); p = parentDevicePath (p))
        folders[p];
}

void SimulatedDataStore::setSlot (const std::string& folder, int number, SimulatedSlot s)
{
    addFolder (folder);
    if (const auto path = normaliseDevicePath (folder))
        folders[*path][number] = std::move (s);
}

// The pointer leads into the nested map, where adding other folders or slots does not move it.
// setSlot for the same number overwrites the object it points to.
SimulatedSlot* SimulatedDataStore::slot (const std::string& slotPath)
{
    const auto split = splitSlotPath (slotPath);
    if (! split)
        return nullptr;
    const auto folder = folders.find (split->first);
    if (folder == folders.end())
        return nullptr;
    const auto it = folder->second.find (split->second);
    return it == folder->second.end() ? nullptr : &it->second;
}

const SimulatedSlot* SimulatedDataStore::slot (const std::string& slotPath) const
{
    // The cast only shares the lookup: the other overload uses find and inserts nothing, so a
    // const store stays unchanged.
    return const_cast<SimulatedDataStore*> (this)->slot (slotPath);
}

bool SimulatedDataStore::isFolder (const std::string& raw) const
{
    const auto path = normaliseDevicePath (raw);
    return path && folders.contains (*path);
}

std::optional<std::vector<norvane::MidiRpcDataListResponse::Entry>> SimulatedDataStore::list (const std::string& raw, int rangeStart,
                                                                                              int rangeEnd) const
{
    const auto path = normaliseDevicePath (raw);
    if (! path || ! folders.contains (*path))
        return std::nullopt;
    // As a half-open range (0, 0) would hold nothing, which leaves it free to mean everything.
    const bool whole = rangeStart == 0 && rangeEnd == 0;
    auto inRange = [&] (int n) { return whole || (n >= rangeStart && n < rangeEnd); };

    std::vector<norvane::MidiRpcDataListResponse::Entry> entries;
    int index = 0;
    for (const auto& [folder, slots] : folders)
        if (folder != "/" && parentDevicePath (folder) == *path)
        {
            if (inRange (index))
                entries.push_back ({ folder.substr (folder.find_last_of ('/') + 1), true, 1, index });
            // Counted for sub-folders outside the range too, so an index names the same sub-folder
            // whatever range is asked for.
            ++index;
        }
    for (const auto& [number, s] : folders.at (*path))
        if (inRange (number))
            entries.push_back ({ s.name, false, 2, number, static_cast<int32_t> (s.content.size()), s.flags, s.inUse, false });
    // Extra entries appear in whole listings only; a ranged one leaves them out whatever number
    // they carry.
    if (whole)
        if (const auto extra = listedEntries.find (*path); extra != listedEntries.end())
            entries.insert (entries.end(), extra->second.begin(), extra->second.end());
    for (auto& entry : entries)
        entry.name = listedName (entry.name);
    return entries;
}

void SimulatedDataStore::addListedEntry (const std::string& folder, norvane::MidiRpcDataListResponse::Entry entry)
{
    // The folder need not exist yet; until it does, list gives no value and the entry stays
    // unseen.
    if (const auto path = normaliseDevicePath (folder))
        listedEntries[*path].push_back (std::move (entry));
}

std::optional<std::string> SimulatedDataStore::checkReadable (const SimulatedSlot* s)
{
    // The null test must come first, as the later ones read the slot. A slot that is both
    // protected and empty is reported as protected.
    if (s == nullptr)
        return "No such slot";
    if ((s->flags & SimulatedSlot::readable) == 0)
        return "Slot is read protected";
    if (! s->inUse)
        return "Slot is empty";
    return std::nullopt;
}

std::optional<std::string> SimulatedDataStore::checkWritable (const SimulatedSlot* s)
{
    if (s == nullptr)
        return "No such slot";
    if ((s->flags & SimulatedSlot::writable) == 0)
        return "Slot is write protected";
    return std::nullopt;
}

std::optional<std::string> SimulatedDataStore::move (const std::string& source, const std::string& destination)
{
    auto* from = slot (source);
    auto* to = slot (destination);
    if (auto refused = checkReadable (from))
        return refused;
    // The source is emptied at the end, so it has to be writable as well as readable.
    if (auto refused = checkWritable (from))
        return refused;
    if (auto refused = checkWritable (to))
        return refused;
    // Moving a slot onto itself must stop here, or emptySlot below would wipe the very content
    // that was to be kept.
    if (from == to)
        return std::nullopt;
    to->name = std::move (from->name);
    to->content = std::move (from->content);
    to->inUse = true;
    emptySlot (*from);
    return std::nullopt;
}

std::optional<std::string> SimulatedDataStore::copy (const std::string& source, const std::string& destination)
{
    const auto* from = slot (source);
    auto* to = slot (destination);
    if (auto refused = checkReadable (from))
        return refused;
    if (auto refused = checkWritable (to))
        return refused;
    // A slot copied onto itself needs no special case, since assigning a string or vector to
    // itself leaves it unchanged.
    to->name = from->name;
    to->content = from->content;
    to->inUse = true;
    return std::nullopt;
}

std::optional<std::string> SimulatedDataStore::swap (const std::string& first, const std::string& second)
{
    auto* a = slot (first);
    auto* b = slot (second);
    if (auto refused = checkWritable (a))
        return refused;
    if (auto refused = checkWritable (b))
        return refused;
    std::swap (a->name, b->name);
    std::swap (a->content, b->content);
    // Neither slot has to be in use, so swapping a full slot with an empty one works like a move.
    std::swap (a->inUse, b->inUse);
    return std::nullopt;
}

std::optional<std::string> SimulatedDataStore::clear (const std::string& path)
{
    auto* s = slot (path);
    if (auto refused = checkWritable (s))
        return refused;
    emptySlot (*s);
    return std::nullopt;
}

std::optional<std::string> SimulatedDataStore::rename (const std::string& path, const std::string& newName)
{
    auto* s = slot (path);
    if (auto refused = checkWritable (s))
        return refused;
    if (! s->inUse)
        return "Slot is empty";
    s->name = newName;
    return std::nullopt;
}

uint64_t SimulatedDataStore::bytesStored() const
{
    uint64_t total = 0;
    for (const auto& [folder, slots] : folders)
        for (const auto& [number, s] : slots)
            total += s.content.size();
    return total;
}
} // namespace ferrin::testing
