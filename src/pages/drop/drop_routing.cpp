/*
 * Sorts dropped computer files by family and type, picks the device slots they can go into, and
 * expands dropped folders into files. The extension gives the family and type, that pair gives a
 * folder, and a counter of bank * 256 + index gives the slot in it. findEmptySlot moves the
 * counter to the slot it found but reserves nothing: until the listing shows that slot in use, the
 * caller must step past it or name it in `taken`, or the next search returns it again.
 */
#include "pages/drop/drop_routing.h"

#include "base/thread_checks.h"
#include "jobs/computer_folder_walk.h"
#include "state/identifiers.h"

#include <algorithm>

bool isDeviceConnected (const juce::ValueTree& devices, int deviceIndex, const std::vector<juce::Identifier>& methods)
{
    for (const auto& device : devices)
    {
        if (! static_cast<bool> (device.getProperty (IDs::connected, false)))
            continue;
        if (static_cast<int> (device.getProperty (IDs::deviceIndex, 0)) != deviceIndex)
            continue;

        // A device that lacks a method does not end the search; a later child with the same index
        // can still match.
        const bool hasAll = std::all_of (methods.begin(), methods.end(), [&device] (const juce::Identifier& method) { return method.isValid() && device.hasProperty (method) && static_cast<bool> (device.getProperty (method)); });
        if (hasAll)
            return true;
    }
    return false;
}

FileKind classifyFileName (const juce::String& fileName)
{
    // The leading slash turns the bare name into a full path, which juce::File needs, and the disk
    // is not touched. "Kick.WAV" gives ".WAV", looked up below as "wav".
    const auto extension = juce::File::createFileWithoutCheckingPath ("/" + fileName).getFileExtension();
    if (extension.isEmpty())
        return {};
    return fileKindFromExtension (extension.substring (1).toLowerCase().toStdString());
}

bool isCompatibleDeviceFile (const juce::String& fileName, int productType)
{
    const auto extension = juce::File::createFileWithoutCheckingPath ("/" + fileName).getFileExtension();
    // A name that ends in a dot gives just ".", which leaves nothing to look up.
    if (extension.length() < 2)
        return false;

    const auto [family, type] = fileKindFromExtension (extension.substring (1).toLowerCase().toStdString());
    // These product and family pairs are settled before the plain family comparison at the end.
    // Projects are what differs: product 39 takes a family 3 project, while product 36 refuses one
    // of family 2.
    if (productType == 36 && family == 2)
        return ! (type == FileType::project || type == FileType::pattern || type == FileType::kit || type == FileType::unknown);
    if ((productType == 39 && family == 3) || (productType == 42 && family == 4))
        return ! (type == FileType::pattern || type == FileType::kit || type == FileType::unknown);

    if (family == noFamily || type == FileType::pattern || type == FileType::kit || type == FileType::unknown)
        return false;
    if (type == FileType::sound && family == 6)
        return false;
    if (type == FileType::project && (family == 2 || family == 8))
        return false;
    return family == familyIdFromProductType (productType);
}

juce::String makeSoundBankPath (int bank)
{
    return "/soundbanks/" + juce::String::charToString (static_cast<juce::juce_wchar> ('A' + bank));
}

namespace
{
bool keepsPresetsInOneFolder (FamilyID family)
{
    return family == 2 || family == 8;
}

juce::String slotFolder (FileKind kind, int bank)
{
    switch (kind.fileType)
    {
        case SlotCategory::sound:
            // The bank matters only for sound banks; the other folders are the same whatever the
            // counter's bank.
            return keepsPresetsInOneFolder (kind.familyId) ? "/presets" : makeSoundBankPath (bank);
        case SlotCategory::sample:
            return "/samples";
        default:
            return "/projects";
    }
}
} // namespace

juce::String makeSlotPath (FileKind kind, int counter)
{
    // Slot names count from 1. For a sound kept in banks, counter 300 is bank 1, index 44, so
    // "/soundbanks/B/45".
    const auto slot = juce::String (counter % 256 + 1);
    return slotFolder (kind, counter / 256) + "/" + slot;
}

std::optional<juce::String> findEmptySlot (ListingCacheIfc& listings, FileKind kind, int& counter, const std::set<juce::String>& taken)
{
    int firstBank = 0, numBanks = 1;
    if (kind.fileType == SlotCategory::sound)
    {
        firstBank = counter / 256;
        numBanks = 16;
    }
    else if (kind.fileType != SlotCategory::project && kind.fileType != SlotCategory::sample)
    {
        return std::nullopt;
    }

    for (int bank = firstBank; bank < numBanks; ++bank)
    {
        const int index = counter % 256;
        for (const auto& entry : listings.getDataListing (slotFolder (kind, bank)))
        {
            // Listed slots count from 1 and the index from 0, hence the - 1. The first entry that
            // fits wins, in the listing's own order. Slot 45 in bank 1 sets the counter to 300.
            if (entry.slot - 1 >= index && entry.writable && ! entry.inUse
                && taken.count (makeSlotPath (kind, bank * 256 + (entry.slot - 1))) == 0)
            {
                counter = bank * 256 + (entry.slot - 1);
                return makeSlotPath (kind, counter);
            }
        }
        counter += 256;
    }
    return std::nullopt;
}

juce::Array<juce::File> expandDroppedPaths (const juce::StringArray& paths, const std::function<bool()>& shouldStop, juce::StringArray* leftOut)
{
    juce::Array<juce::File> result;
    for (const auto& path : paths)
    {
        const juce::File item (path);
        if (! item.isDirectory())
        {
            result.add (item);
            continue;
        }
        // Checked only once a folder turns up, so a list of plain files may be expanded on the
        // message thread too.
        FERRIN_ASSERT_NOT_MESSAGE_THREAD();

        // A link to a folder is not followed: it could lead to a large tree elsewhere, or to a folder
        // dropped anyway, whose files would then be sent twice.
        const auto found = findComputerFiles (item, juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no, shouldStop);
        logUnrepresentable (found.unrepresentable);
        if (leftOut != nullptr)
            for (const auto& entry : entriesLeftOut (found))
                leftOut->add (entry.why);
        const auto& below = found.files;
        // One upper-case key per file, so that a large folder sorts without converting on every comparison.
        std::vector<std::pair<juce::String, int>> keys;
        keys.reserve (static_cast<size_t> (below.size()));
        for (int i = 0; i < below.size(); ++i)
            keys.emplace_back (below.getReference (i).getFullPathName().toUpperCase(), i);
        // Stable, so paths that differ only in case stay in the order the walk found them.
        std::stable_sort (keys.begin(), keys.end(), [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });
        for (const auto& key : keys)
            result.add (below.getReference (key.second));
    }
    return result;
}
