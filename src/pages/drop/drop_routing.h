#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

#include "jobs/file_kinds.h"
#include "state/listing_cache_ifc.h"

// What the drop page decides about dropped computer files, apart from the page itself.

// Data-slot categories of a drop: projects, sounds and presets, samples.
namespace SlotCategory
{
inline constexpr int project = 0;
inline constexpr int sound = 3;
inline constexpr int sample = 4;
} // namespace SlotCategory

// True when a child of `devices` is connected, has the wanted "deviceIndex" (missing = 0) and has
// every property of `methods` set true; an empty list tests connection and index only.
bool isDeviceConnected (const juce::ValueTree& devices, int deviceIndex, const std::vector<juce::Identifier>& methods);

// Family and file type of a computer file name by its extension; {11, 5} without an extension.
FileKind classifyFileName (const juce::String& fileName);

// True when the file name's kind can go into a data slot of a device of this product type.
bool isCompatibleDeviceFile (const juce::String& fileName, int productType);

// "/soundbanks/A" to "/soundbanks/P" for banks 0 to 15.
juce::String makeSoundBankPath (int bank);

// The device slot for {family, category} at `counter` (bank * 256 + index within the bank).
juce::String makeSlotPath (FileKind kind, int counter);

// The first writable, free slot at or after `counter` in the listing cache's folders for
// {family, category}; on success `counter` names that slot. Sounds and presets carry over to the
// next of 16 banks; projects and samples have one. Slots named in `taken` count as in use.
std::optional<juce::String> findEmptySlot (ListingCacheIfc& listings, FileKind kind, int& counter, const std::set<juce::String>& taken = {});

// The files a drop sends, in drop order: a folder gives every file below it (without following a
// symbolic link into a folder, as every walk of the program), sorted by full path ignoring case;
// anything else gives itself. Walks folders: never on the message thread. Once `shouldStop` says
// yes, the result is incomplete. What a walk leaves out (a folder that cannot be read, a name that
// is not valid UTF-8, a link to a folder) is added to `leftOut`, when given, one text each.
juce::Array<juce::File> expandDroppedPaths (const juce::StringArray& paths, const std::function<bool()>& shouldStop = {},
                                            juce::StringArray* leftOut = nullptr);
