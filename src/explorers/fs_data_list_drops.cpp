// The data-slot table's drags and drops: slots dragged out, slots dropped from a slot table, file
// lists dragged from the computer table, and files dropped by the operating system.
#include "explorers/fs_data_list.h"

#include "base/log.h"
#include "base/thread_checks.h"
#include "explorers/file_list.h"
#include "jobs/drag_text.h"
#include "jobs/family_extensions.h"
#include "jobs/file_kinds.h"
#include "jobs/import_choices.h"
#include "state/identifiers.h"
#include "state/path_strings.h"
#include "ui/unreadable_file_names.h"

#include <unordered_map>

namespace
{
// A slot that a dropped file may be written to.
bool isWritableAndFree (const DataListingEntry& entry)
{
    return entry.writable && ! entry.inUse && ! entry.isDirectory;
}

// hasRoomAtSlot for one slot after another, at the cost of one pass over the rows: asked of the
// rows slot by slot, a drag of 100,000 files onto as many slots scanned them 100,000 times.
class SlotRoomIndex
{
public:
    explicit SlotRoomIndex (const std::vector<DataListingEntry>& listed) : rows (listed), roomFrom (listed.size() + 1, false)
    {
        firstRowOfSlot.reserve (rows.size());
        // From the bottom up, so that a slot listed twice keeps its first row.
        for (auto row = rows.size(); row-- > 0;)
        {
            roomFrom[row] = roomFrom[row + 1] || isWritableAndFree (rows[row]);
            firstRowOfSlot[rows[row].slot] = row;
        }
    }

    // As hasRoomAtSlot, logs included.
    bool hasRoomAt (int slot) const
    {
        const auto found = firstRowOfSlot.find (slot);
        if (found == firstRowOfSlot.end())
            return false;
        if (rows[found->second].isDirectory)
        {
            ferrin::log::error ("Invalid file list.");
            return false;
        }
        if (roomFrom[found->second])
            return true;
        ferrin::log::error ("Insert index out of range.");
        return false;
    }

private:
    const std::vector<DataListingEntry>& rows;
    std::vector<bool> roomFrom;
    std::unordered_map<int, size_t> firstRowOfSlot;
};
} // namespace

juce::var FsDataList::getDragSourceDescription (const juce::SparseSet<int>&)
{
    juce::Array<juce::var> description;
    description.add (juce::String::fromUTF8 (path.c_str()));
    for (const auto row : selectedRowsAscending())
        if (const auto entry = getEntry (row); entry && ! entry->isDirectory && entry->inUse && entry->readable)
            description.add (entry->slot);
    return description;
}

bool FsDataList::isInterestedInDragSource (const SourceDetails& details)
{
    return details.sourceComponent.get() == this || details.description.isArray() || details.description.isString();
}

void FsDataList::setDropRow (int row)
{
    if (row == dropRow)
        return;
    repaintRow (dropRow);
    dropRow = row;
    repaintRow (dropRow);
}

void FsDataList::itemDragEnter (const SourceDetails& details)
{
    setDropRow (getRowContainingPosition (details.localPosition.x, details.localPosition.y));
}

void FsDataList::itemDragMove (const SourceDetails& details)
{
    setDropRow (getRowContainingPosition (details.localPosition.x, details.localPosition.y));
}

void FsDataList::itemDragExit (const SourceDetails&)
{
    setDropRow (-1);
}

void FsDataList::itemDropped (const SourceDetails& details)
{
    setDropRow (-1);
    const auto entry = getEntry (getRowContainingPosition (details.localPosition.x, details.localPosition.y));
    if (! entry || entry->isDirectory)
        return;

    if (details.sourceComponent.get() == this || details.description.isArray())
    {
        if (const auto* array = details.description.getArray())
            dropSlots (*array, entry->slot);
    }
    else if (details.description.isString())
    {
        dropFileList (details, entry->slot);
    }
}

void FsDataList::dropSlots (const juce::Array<juce::var>& description, int targetSlot)
{
    if (description.size() < 2)
        return;
    const auto sourcePath = description.getReference (0).toString().toStdString();
    std::vector<int> slots;
    for (int i = 1; i < description.size(); ++i)
        slots.push_back ((int) description.getReference (i));

    if (targetSlot == slots.front() && sourcePath == path)
        return;
    if (! acceptsSlotsFrom (sourcePath))
    {
        ferrin::log::error ("Cannot drop slots of {} into {}: slots stay within one kind of data.", sourcePath, path);
        return;
    }

    const bool copying = juce::ModifierKeys::currentModifiers.isAltDown()
        || juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
    if (! copying && slots.size() > 1 && sourcePath == path)
    {
        showMessage ("Error", "Warning! Cannot move multiple entries at once.");
        return;
    }

    for (const auto slot : slots)
    {
        const auto destination = slotPathOf (targetSlot);
        if (! hasRoomAtSlot (targetSlot))
        {
            ferrin::log::error ("Could not find empty slot to insert {} to. {}, {}", destination, targetSlot, path);
            continue;
        }
        const auto source = slotLocation (sourcePath + "/" + std::to_string (slot));
        if (copying)
            api.copyData (source, slotLocation (destination));
        else
            api.moveData (source, slotLocation (destination));
        ++targetSlot;
    }
}

void FsDataList::dropFileList (const SourceDetails& details, int targetSlot)
{
    // A drag whose table has gone: its rows may describe files that no longer mean anything.
    if (details.sourceComponent.wasObjectDeleted())
        return;
    const auto text = details.description.toString();
    const auto tree = valueTreeFromXmlString (text);
    if (! tree.isValid())
    {
        api.listFailed (FerrinTaskType::copy, {}, slotLocation (slotPathOf (targetSlot)), "Nothing was dropped: " + whyDragTextIsRefused (text));
        return;
    }

    expandDropped (FileList::fromValueTree (tree), [this, targetSlot] (std::vector<juce::String> paths) { sendToSlotsFrom (std::move (paths), targetSlot); });
}

void FsDataList::expandDropped (FileList dropped, std::function<void (std::vector<juce::String>)> send)
{
    const auto isFolder = [] (const FileList::Entry& entry) { return entry.isDirectory; };
    if (std::none_of (dropped.files.begin(), dropped.files.end(), isFolder))
    {
        send (FileList::existingPaths (FileList::expandAndFilter (dropped, fileFilterPattern)));
        return;
    }
    walks.start<std::vector<juce::String>> (
        [dropped = std::move (dropped), pattern = fileFilterPattern] (const BackgroundDropWork::ShouldStop& shouldStop) {
            return FileList::existingPaths (FileList::expandAndFilter (dropped, pattern, shouldStop));
        },
        std::move (send));
}

void FsDataList::sendToSlotsFrom (std::vector<juce::String> paths, int targetSlot)
{
    const auto requested = (int) paths.size();
    const auto available = countFreeSlotsFrom (targetSlot);
    if (available < requested)
    {
        showMessage ("Error", notEnoughSlotsMessage (requested, available));
        return;
    }

    multipleFilesDropped = requested > 1;
    // A file without room leaves the slot number where it is, so every file after it finds none
    // either: sendToSlots says so.
    std::vector<int> slots;
    {
        const std::lock_guard lock (rowsMutex);
        if (rowsAreCurrent())
        {
            const SlotRoomIndex room (rows);
            slots.reserve (paths.size());
            while (slots.size() < paths.size() && room.hasRoomAt (targetSlot))
                slots.push_back (targetSlot++);
        }
    }
    sendToSlots (std::move (paths), std::move (slots));
}

void FsDataList::sendToSlots (std::vector<juce::String> paths, std::vector<int> slots)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A file that finds no free slot leaves the search where it stopped, so every file after it
    // finds none either. The log names the first and counts the others, rather than taking a line
    // for each of 100,000 files, and the user is told once for the whole drop.
    if (const auto refused = paths.size() - std::min (paths.size(), slots.size()); refused > 0)
    {
        const auto& first = paths[slots.size()];
        if (refused == 1)
            ferrin::log::error ("Couldn't find empty slot for {}", first);
        else
            ferrin::log::error ("Couldn't find empty slot for {} and {} more file(s)", first, refused - 1);
        showMessage ("Error", juce::String (static_cast<juce::int64> (refused)) + " of the " + juce::String (static_cast<juce::int64> (paths.size())) + " dropped file(s) were not sent: no free slot was found for them (the first: " + first + ")");
    }
    // The slots were chosen from the rows of the drop: a listing or another bank shown while the
    // files are sent changes neither the slots nor the device. Each path is let go of once sent,
    // so that the last slice does not free them all at once.
    const auto count = slots.size();
    auto files = std::make_shared<std::vector<juce::String>> (std::move (paths));
    sends.run (count, [this, files, slots = std::move (slots), device = deviceIndex, folder = path] (size_t i) {
        api.download (device, folder + "/" + std::to_string (slots[i]), (*files)[i].toStdString());
        (*files)[i] = {};
    });
}

//==============================================================================
bool FsDataList::hasRoomAtSlot (int slot)
{
    const std::lock_guard lock (rowsMutex);
    if (! rowsAreCurrent())
        return false;
    const auto count = rows.size();
    size_t row = 0;
    while (row < count && rows[row].slot != slot)
        ++row;
    if (row == count)
        return false;
    if (rows[row].isDirectory)
    {
        ferrin::log::error ("Invalid file list.");
        return false;
    }
    for (; row < count; ++row)
        if (rows[row].writable && ! rows[row].inUse && ! rows[row].isDirectory)
            return true;
    ferrin::log::error ("Insert index out of range.");
    return false;
}

int FsDataList::countFreeSlotsFrom (int slot)
{
    const std::lock_guard lock (rowsMutex);
    if (! rowsAreCurrent())
        return 0;
    int count = 0;
    for (const auto& entry : rows)
        if (! entry.isDirectory && entry.slot >= slot && ! entry.inUse)
            ++count;
    return count;
}

juce::String FsDataList::notEnoughSlotsMessage (int requested, int available) const
{
    const bool banks = dataKind == soundKind;
    if (available > 0)
        return "There are not enough free slots to complete the operation. " + juce::String (requested) + " "
            + (requested > 1 ? "were" : "was") + " requested but only " + juce::String (available) + " "
            + (available > 1 ? "are" : "is") + " available.\n\nPlease start from another slot"
            + (banks ? " or choose another bank." : ".");
    return juce::String ("There are no free slots available to complete the operation.") + (banks ? "\n\nPlease choose another bank. " : "");
}

bool FsDataList::checkDroppedFiles (const juce::StringArray& paths)
{
    const auto device = devicesTree.getChildWithName (IDs::DEVICE);
    if (! device.isValid())
        return false;

    std::vector<FileKind> compatible;
    getCompatibleFileKinds (familyIdFromProductType ((int) device.getProperty (IDs::productType, 0)), compatible);

    for (const auto& dropped : paths)
    {
        const juce::File file (dropped);
        if (juce::File::isAbsolutePath (dropped) && file.isDirectory())
            continue;
        // The name only: a dot in a folder name is no extension.
        const auto extension = getLowerCaseExtension (juce::File::isAbsolutePath (dropped) ? file.getFileName() : dropped);
        if (dataKind == sampleKind)
        {
            if (! supportedExtensions.contains (extension))
                return false;
            continue;
        }

        const auto kind = fileKindFromExtension (extension.substring (1).toStdString());
        const auto refused = kind.familyId == noFamily || kind.fileType == FileType::pattern || kind.fileType == FileType::kit
            || kind.fileType == FileType::unknown || (kind.fileType == FileType::sound && kind.familyId == 6)
            || (kind.fileType == FileType::project && (kind.familyId == 2 || kind.familyId == 8))
            || std::find (compatible.begin(), compatible.end(), kind) == compatible.end();
        if (refused)
            return false;
    }
    return true;
}

void FsDataList::fileDragEnter (const juce::StringArray& dragged, int x, int y)
{
    fileDragOver = true;
    filesAcceptable = checkDroppedFiles (UnreadableFileNames::readable (dragged));
    if (filesAcceptable)
        setDropRow (getRowContainingPosition (x, y));
    repaint();
}

void FsDataList::fileDragMove (const juce::StringArray&, int x, int y)
{
    if (filesAcceptable)
        setDropRow (getRowContainingPosition (x, y));
}

void FsDataList::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    if (filesAcceptable)
        setDropRow (-1);
    repaint();
}

void FsDataList::filesDropped (const juce::StringArray& dropped, int x, int y)
{
    setDropRow (-1);
    const auto files = UnreadableFileNames::takeReadable (dropped, showMessage);
    if (! filesAcceptable)
    {
        fileDragOver = false;
        repaint();
        return;
    }
    fileDragOver = false;
    repaint();

    int row = getRowContainingPosition (x, y);
    const auto entry = getEntry (row);
    if (! entry || entry->isDirectory)
    {
        ferrin::log::error ("Could not find a valid entry for row {}", row);
        return;
    }

    expandDropped (FileList::fromFiles (files), [this, row] (std::vector<juce::String> paths) { sendToFreeSlots (std::move (paths), row); });
}

void FsDataList::sendToFreeSlots (std::vector<juce::String> paths, int row)
{
    const auto entry = getEntry (row);
    if (! entry || entry->isDirectory)
    {
        ferrin::log::error ("Could not find a valid entry for row {}", row);
        return;
    }
    const auto requested = (int) paths.size();
    const auto available = countFreeSlotsFrom (entry->slot);
    if (available < requested)
    {
        showMessage ("Error", notEnoughSlotsMessage (requested, available));
        return;
    }

    multipleFilesDropped = requested > 1;
    // A file that finds no free slot leaves the row where the search stopped, so every file after
    // it finds none either: sendToSlots says so.
    std::vector<int> slots;
    {
        const std::lock_guard lock (rowsMutex);
        slots.reserve (paths.size());
        while (slots.size() < paths.size() && findFreeSlotInRows (row))
            slots.push_back (rows[(size_t) row++].slot);
    }
    sendToSlots (std::move (paths), std::move (slots));
}
