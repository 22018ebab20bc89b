// The device explorer panel's drop handling: rows of the explorer tables and files from the
// operating system.
#include "explorers/machine_file_explorer_panel_component.h"

#include "base/file_name_kinds.h"
#include "jobs/drag_text.h"
#include "jobs/family_extensions.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "state/path_strings.h"
#include "ui/unreadable_file_names.h"

namespace
{
// Gives no value when the drag description is not a string or its text does not parse into a valid
// tree. Callers rely on that difference: an unreadable string can still be accepted for the drop
// and then reported, while a description of another type is ignored.
std::optional<FileList> readFileList (const juce::var& description)
{
    if (! description.isString())
        return std::nullopt;
    const auto tree = valueTreeFromXmlString (description.toString());
    if (! tree.isValid())
        return std::nullopt;
    return FileList::fromValueTree (tree);
}

// The slash is added only where it is missing, so location "/kits" and name "a" give "/kits/a",
// and location "/" gives "/a".
juce::String fullPathOf (const FileList::Entry& entry)
{
    return ensureTrailingSlash (entry.location) + entry.name;
}
} // namespace

// Returns an invalid tree when no device carries the column's index, so callers test isValid()
// before they read properties or show the overlay.
juce::ValueTree MachineFileExplorerPanelComponent::columnDevice() const
{
    return devices.getChildWithProperty (IDs::deviceIndex, targetMachine);
}

// Compares the list's machine with the first device node only. With no device nodes the answer is
// false.
bool MachineFileExplorerPanelComponent::isSameDevice (const FileList& list) const
{
    return devices.getNumChildren() > 0 && (int) devices.getChild (0).getProperty (IDs::deviceIndex, 0) == list.targetMachine;
}

// Says whether a single entry must stay where it is. A null source skips the file system
// comparison, which dropFromDevice uses after it has made that comparison itself.
bool MachineFileExplorerPanelComponent::isRefusedMove (const FileList& list, const FileList::Entry& entry, juce::Component* source)
{
    // The move job picks the device's storage by what the device supports, not by the path: an
    // entry cannot change between its sample and raw file systems this way.
    if (auto* sourceTable = dynamic_cast<MachineFileTableListComponent*> (source))
        if (sourceTable->getFileSystemType() != table->getFileSystemType())
            return true;

    // Both sides of the comparisons end in a slash, so that only whole folder names match. Moving
    // "/kits" while "/kits/a" is shown tests "/kits/a/" against "/kits/" and is refused; moving
    // "/kit" into "/kits" tests "/kits/" against "/kit/" and is allowed.
    const auto shown = ensureTrailingSlash (getCurrentPath());
    if (ensureTrailingSlash (list.cwd.isEmpty() ? entry.location : entry.location) == shown)
        return true; // already there
    // A folder moved into itself or below itself: the move deletes its source folder at the end,
    // which would then hold the moved files.
    return entry.isDirectory && shown.startsWith (ensureTrailingSlash (fullPathOf (entry)));
}

bool MachineFileExplorerPanelComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // The overlay is shared with drags from the operating system, and a refused one leaves
    // supported at false. It is set back here so that a row drag does not inherit that look.
    dropOverlay.supported = true;
    dropOverlay.repaint();

    // The source is held weakly and may already be gone. A drag that began in this panel's own
    // table, or in a component inside it, is turned down because it would land in its own folder.
    auto* source = details.sourceComponent.get();
    if (source != nullptr && (source == table.get() || table->isParentOf (source)))
        return false;

    const auto list = readFileList (details.description);
    // A text of the program's own tables that cannot be read is taken, so that its drop can list why.
    if (! list.has_value())
        return details.description.isString();

    if (list->targetMachine == LocurlLocation::computer)
    {
        // The raw side takes only preset files and the sample side only other files, so a single
        // file of the wrong kind turns the whole drag down. With raw true, "kick.wav" gives preset
        // false and the two differ. Folders pass on either side, without a look at their contents.
        const bool raw = dropTargetsRawFileSystem (devices.getNumChildren() > 0
                                                   && (bool) devices.getChild (0).getProperty (IDs::fsRawOpenFileWriter, false));
        for (const auto& entry : list->files)
        {
            if (computerFileFromPath (entry.path).isDirectory())
                continue;
            const bool preset = isPresetExtension (getLowerCaseExtension (entry.path));
            if (raw != preset)
                return false;
        }
        return true;
    }

    // One movable entry is enough to take the drag, as dropFromDevice skips the refused ones.
    // Dragging the folder "/kits" and the file "/a.wav" onto "/kits" is accepted: the folder
    // cannot go into itself, but the file can move.
    if (isSameDevice (*list) && ! list->files.empty())
        return ! std::all_of (list->files.begin(), list->files.end(), [&] (const auto& e) { return isRefusedMove (*list, e, source); });
    return true;
}

// Shows the overlay only when the list can be read and the column's device is known. An unreadable
// text that was accepted for its error report therefore gets no overlay.
void MachineFileExplorerPanelComponent::itemDragEnter (const SourceDetails& details)
{
    const auto list = readFileList (details.description);
    const auto node = columnDevice();
    if (! list.has_value() || ! node.isValid())
        return;
    dropOverlay.setText (makeCopyDescription ((int) list->files.size(), node.getProperty (IDs::name, "your device").toString(), getCurrentPath()));
    dropOverlay.setVisible (true);
}

void MachineFileExplorerPanelComponent::itemDragExit (const SourceDetails&)
{
    dropOverlay.setVisible (false);
}

void MachineFileExplorerPanelComponent::itemDropped (const SourceDetails& details)
{
    // Hidden before any of the early returns below, since a drop ends the drag and the overlay
    // would otherwise stay up.
    dropOverlay.setVisible (false);
    auto* source = details.sourceComponent.get();
    if (source == nullptr)
        return;
    auto list = readFileList (details.description);
    if (! list.has_value())
    {
        // A text that could not be read becomes a failed copy entry carrying the reason, so the
        // user sees why nothing arrived.
        if (details.description.isString())
            ferrinApi.listFailed (FerrinTaskType::copy, {}, { (int) column.getProperty (IDs::targetMachine, 0), getCurrentPath(), {}, true, 0 },
                                  "Nothing was dropped: " + whyDragTextIsRefused (details.description.toString()));
        return;
    }

    // The source's component name picks the route: computer rows are copied to the device, while
    // device rows are moved or copied. A source with another name is ignored, so renaming either
    // table would silently disable its drops.
    if (source->getName() == "Local Machine")
        dropFromComputer (std::move (*list));
    else if (source->getName() == "External Machine")
        dropFromDevice (std::move (*list), source);
}

void MachineFileExplorerPanelComponent::dropFromComputer (FileList list)
{
    // Machine and folder are read once, before the slices start. The requests run later, and the
    // user may have opened another folder by then; the files must still go where they were
    // dropped.
    const int machine = column.getProperty (IDs::targetMachine, 0);
    const auto folder = getCurrentPath();
    auto shared = std::make_shared<const FileList> (std::move (list));
    dropRequests.run (shared->files.size(), [this, shared, machine, folder] (size_t i) {
        const auto file = Locurl::fromString (shared->files[i].path);
        // Zip archives take the special route instead of being copied as plain files.
        if (ferrin::file_kinds::isZipArchive (file.getFullPath()))
            ferrinApi.sendSpecialFile (file, { machine, folder, {} });
        else
            ferrinApi.copy (file, { machine, folder, file.path });
    });
}

// Rows of the same device are moved, rows of another device are copied. The list is put behind a
// shared pointer because the queued requests read it after this method has returned.
void MachineFileExplorerPanelComponent::dropFromDevice (FileList list, juce::Component* source)
{
    if (devices.getNumChildren() == 0)
        return;

    const auto folder = getCurrentPath();
    auto shared = std::make_shared<const FileList> (std::move (list));
    if (isSameDevice (*shared))
    {
        // Decided now for every row: the source table may go while the slices run.
        if (auto* sourceTable = dynamic_cast<MachineFileTableListComponent*> (source))
            if (sourceTable->getFileSystemType() != table->getFileSystemType())
                return;
        dropRequests.run (shared->files.size(), [this, shared, folder] (size_t i) {
            const auto& entry = shared->files[i];
            if (isRefusedMove (*shared, entry, nullptr))
                return;
            // A negative size is raised to 0 before the cast. Otherwise -1 would turn into
            // 18446744073709551615 as an unsigned value.
            const auto size = (uint64_t) std::max<juce::int64> (0, entry.size);
            ferrinApi.moveOnComputer (Locurl (shared->targetMachine, entry.location, entry.name, entry.isDirectory, size),
                                      Locurl (shared->targetMachine, folder, entry.name, entry.isDirectory, size));
        });
        return;
    }

    const int machine = column.getProperty (IDs::targetMachine, 0);
    dropRequests.run (shared->files.size(), [this, shared, machine, folder] (size_t i) {
        const auto& entry = shared->files[i];
        const auto size = (uint64_t) std::max<juce::int64> (0, entry.size);
        ferrinApi.copy (Locurl (shared->targetMachine, entry.location, entry.name, entry.isDirectory, size), { machine, folder, entry.location });
    });
}

bool MachineFileExplorerPanelComponent::isFileDragAcceptable (const juce::StringArray& files)
{
    return whyFileDragIsRefused (files).isEmpty();
}

// Runs through the reasons in order and returns the first that applies; an empty string means the
// drag is accepted. fileDragEnter keeps the text so that filesDropped can show it.
juce::String MachineFileExplorerPanelComponent::whyFileDragIsRefused (const juce::StringArray& files)
{
    if (devices.getNumChildren() == 0 || (int) devices.getChild (0).getProperty (IDs::deviceIndex, 0) == 0)
        return "no device is shown here";

    for (const auto& path : files)
    {
        if (ferrin::file_kinds::isSysexFile (path))
            return juce::String (path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false)).quoted()
                + " is a SysEx file, which a device folder does not take";
        // A folder without a dot in its name settles the answer as accepted, without a look inside
        // it. A folder with a dot goes on to the extension tests below like a file.
        const auto file = computerFileFromPath (path);
        if (file.isDirectory() && ! file.getFileName().containsChar ('.'))
            return {};
    }

    const auto node = columnDevice();
    if (! node.isValid() || ! (bool) node.getProperty (IDs::connected, false))
        return "the device is not connected";

    // One fitting file among those dragged is enough here, unlike the row drags in
    // isInterestedInDragSource, where each file has to fit.
    const auto anyPath = [&] (auto&& test) { return std::any_of (files.begin(), files.end(), [&] (const auto& p) { return test (getLowerCaseExtension (p)); }); };
    // The device node holds its abilities as properties named after the methods, so the method
    // name serves as the property key. A missing property counts as false.
    const bool writesRaw = node.getProperty (juce::Identifier (rawWriteMethods.front()), false);
    const bool writesSamples = node.getProperty (juce::Identifier (sampleWriteMethods.front()), false);
    if (dropTargetsRawFileSystem (writesRaw))
    {
        if (writesRaw && anyPath ([] (const juce::String& ext) { return isPresetExtension (ext); }))
            return {};
        return "none is a preset file (.pt-pst, .ptpst), which is what this folder takes";
    }
    if (writesSamples)
    {
        if (anyPath ([this] (const juce::String& ext) { return supportedExtensions.contains (ext); }))
            return {};
        return "none is an audio file of a kind the device takes (" + supportedExtensions.joinIntoString (", ") + ")";
    }
    return "the device takes no files in this folder";
}

bool MachineFileExplorerPanelComponent::dropTargetsRawFileSystem (bool deviceWritesRaw) const
{
    // A device with both file systems takes presets on its raw side and samples on its sample
    // side: deciding by its abilities alone would refuse every sample dropped on its sample side.
    const auto node = devices.getNumChildren() > 0 ? devices.getChild (0) : juce::ValueTree();
    // An invalid node answers false to both properties, so without a device the result is simply
    // deviceWritesRaw. With both abilities, the shown file system decides: 2 gives true and 1
    // gives false. While it is still 0, the ability decides again.
    const bool both = (bool) node.getProperty (IDs::fsReadDir, false) && (bool) node.getProperty (IDs::fsRawReadDir, false);
    if (both && fileSystem.load() != 0)
        return fileSystem.load() == 2;
    return deviceWritesRaw;
}

void MachineFileExplorerPanelComponent::fileDragEnter (const juce::StringArray& dragged, int, int)
{
    const auto files = UnreadableFileNames::readable (dragged);
    // The verdict is stored before the device check below can return, because filesDropped goes by
    // these two members and does not test the files again.
    fileDragRefusal = whyFileDragIsRefused (files);
    acceptsFileDrag = fileDragRefusal.isEmpty();
    const auto node = columnDevice();
    if (! node.isValid())
        return;
    dropOverlay.supported = acceptsFileDrag;
    dropOverlay.repaint();
    dropOverlay.setText (makeCopyDescription (files.size(), node.getProperty (IDs::name, "your device").toString(), getCurrentPath()));
    dropOverlay.setVisible (true);
    repaint();
}

void MachineFileExplorerPanelComponent::fileDragExit (const juce::StringArray&)
{
    dropOverlay.setVisible (false);
    repaint();
}

void MachineFileExplorerPanelComponent::filesDropped (const juce::StringArray& dropped, int, int)
{
    dropOverlay.setVisible (false);
    // Unreadable names are filtered again, this time with the warning handler, since fileDragEnter
    // only filtered its own copy of the list.
    auto files = UnreadableFileNames::takeReadable (dropped, showWarning);
    if (! acceptsFileDrag)
    {
        // Said once, in the queue: a refused drop of 5,000 files otherwise ended without a word.
        if (! files.isEmpty() && fileDragRefusal.isNotEmpty())
            ferrinApi.listFailed (FerrinTaskType::copy, {}, { (int) column.getProperty (IDs::targetMachine, 0), getCurrentPath(), {}, true, 0 },
                                  "None of the " + juce::String (files.size()) + " dropped file(s) was taken: " + fileDragRefusal);
        return;
    }

    // Fixed at the moment of the drop, so each slice sends its files to the same folder even if
    // the user browses on meanwhile.
    const FerrinApiIfc::Target target { (int) column.getProperty (IDs::targetMachine, 0), getCurrentPath(), {} };
    // In slices, as the explorer's own rows: a drop of 100,000 files requested one by one held the
    // window for the whole loop.
    auto shared = std::make_shared<const juce::StringArray> (std::move (files));
    dropRequests.run ((size_t) shared->size(), [this, shared, target] (size_t i) {
        const auto& path = shared->getReference ((int) i);
        // Only absolute computer paths: anything else would be read from the working folder.
        if (! juce::File::isAbsolutePath (path))
            return;
        const auto file = Locurl::fromString (path);
        const auto full = file.getFullPath();
        if (ferrin::file_kinds::isZipArchive (full) || ferrin::file_kinds::isSysexFile (full))
            ferrinApi.sendSpecialFile (file, target);
        else
            ferrinApi.copy (file, target);
    });
}
