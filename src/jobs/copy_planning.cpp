// The facade's copy planning: one gesture of the user (a folder dragged onto a device, a device
// folder saved to the computer, files or a package dropped onto a device) becomes one task per
// file. Only tasks are queued here; the jobs do the copying. The public calls post their work to
// the planning pool; everything else here runs there, where a long scan or a slow device holds up
// nothing but later planning, and where the pool's exit request is looked at between the steps.

#include <set>

#include "base/file_name_kinds.h"
#include "base/log.h"
#include "base/thread_checks.h"
#include "device_api/audio_file_reader.h"
#include "device_api/checked_folder_listing.h"
#include "device_api/device_charset.h"
#include "jobs/computer_folder_walk.h"
#include "jobs/family_extensions.h"
#include "jobs/ferrin_api.h"
#include "jobs/local_file_names.h"
#include "jobs/planning_waits.h"
#include "jobs/private_temp_folder.h"
#include "jobs/safe_zip.h"
#include "state/path_strings.h"

namespace
{
const juce::String presetWildcard ("*.pt-pst;*.ptpst");

// The name a listing entry goes by: only the part from its last "/" on, that "/" included, when it
// holds one after its first character. Empty when the entry must be skipped: a name that is empty,
// "." or ".." (a leading "/" aside) would name the listed folder again or leave it.
juce::String listedEntryName (const norvane::FsDirEntry& entry)
{
    auto name = fromDeviceCharset (entry.name);
    if (name.lastIndexOfChar ('/') > 0)
        name = name.fromLastOccurrenceOf ("/", true, false);
    const auto bare = name.startsWithChar ('/') ? name.substring (1) : name;
    if (bare.isEmpty() || bare == "." || bare == "..")
    {
        ferrin::log::warn ("Skipping the listed entry {:?}: it names no file of its own", std::string (entry.name));
        return {};
    }
    return name;
}

Locurl listedChild (int location, const juce::String& listedPath, const juce::String& name, const norvane::FsDirEntry& entry)
{
    return { location, listedPath, name, entry.type == 'D', entry.size };
}

// Everything below a computer folder that matches the wildcard (folders too), found without
// following a symbolic link into a folder: a link back up (or to itself) would make the walk
// endless, and one to a folder that is walked anyway would queue its files twice. Links to files
// are listed as the files they lead to; a name that is not valid UTF-8 is left out with a log line.
// A walk the pool asks to exit ends at once, finding nothing.
juce::Array<juce::File> findFilesBelow (const juce::File& folder, const juce::String& wildcard)
{
    const auto found = findComputerFiles (folder, juce::File::findFilesAndDirectories, true, wildcard, juce::File::FollowSymlinks::no,
                                          [] { return planningShouldStop(); });
    logUnrepresentable (found.unrepresentable);
    return found.files;
}

// The folders below `folder`, and `folder` itself, that hold nothing at all, found without following a
// symbolic link: a copy makes them, since no file of theirs will. A walk the pool asks to exit ends
// at once, finding nothing.
juce::Array<juce::File> emptyFoldersIn (const juce::File& folder)
{
    juce::Array<juce::File> empty;
    const auto isEmpty = [] (const juce::File& f) { return listComputerFolder (f).empty(); };
    if (isEmpty (folder))
        empty.add (folder);
    // A folder whose name is not valid UTF-8 is left out here; findFilesBelow logs it.
    const auto below = findComputerFiles (folder, juce::File::findDirectories, true, "*", juce::File::FollowSymlinks::no,
                                          [] { return planningShouldStop(); });
    for (const auto& found : below.files)
    {
        if (planningShouldStop())
            return {};
        if (! found.isSymbolicLink() && isEmpty (found))
            empty.add (found);
    }
    return empty;
}

// Where copyFile sends a computer file: the folder structure below the target's source root,
// rebuilt under its destination path.
Locurl computerSourceDestination (const Locurl& source, const FerrinApiIfc::Target& target)
{
    auto folder = target.destinationPath;
    if (target.sourceRoot.isNotEmpty())
        folder = target.destinationPath + source.path.substring (target.sourceRoot.length());
    folder = folder.replace (juce::File::getSeparatorString(), "/").replace ("//", "/");
    return { target.location, folder, source.name, true, 0 };
}

// Where copyFile sends a device file or folder, or a computer folder that reached it.
Locurl copyDestination (const Locurl& source, const FerrinApiIfc::Target& target)
{
    auto rel = target.sourceRoot.isEmpty() ? source.path : source.path.substring (target.sourceRoot.length());
    rel = rel.replace ("//", "/");
    const bool bothOnDevices = ! source.isComputer() && target.location != LocurlLocation::computer;
    const juce::String sep = bothOnDevices ? juce::String ("/") : juce::String (juce::File::getSeparatorString());
    if (target.location == LocurlLocation::none)
        rel = rel.replace (sep + sep, "/");
    const auto full = (target.destinationPath.isEmpty() ? juce::String() : target.destinationPath) + sep + rel + sep + source.name;

    if (source.isComputer() || target.location == LocurlLocation::computer)
        return Locurl::fromString (full);
    auto devicePath = full;
    while (devicePath.contains ("//"))
        devicePath = devicePath.replace ("//", "/");
    const auto slash = devicePath.lastIndexOfChar ('/');
    return { target.location, devicePath.substring (0, slash + 1), devicePath.substring (slash + 1), true, 0 };
}

// What the failed task of a device folder that could not be listed says.
juce::String listingFailure (const Locurl& folder, const juce::String& reason)
{
    return "Could not list " + folder.getFullPath().quoted() + ": " + reason;
}

// One listing as the planning waits for it: on the async form, leaving when the planning must stop.
norvane::midi_rpc::FolderListingCall planningListingOf (std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc> device, bool rawFileSystem)
{
    return [device = std::move (device), rawFileSystem] (const std::string& path, norvane::midi_rpc::RpcDeviceIfc::FsEntries& entries) {
        std::string error;
        std::optional<norvane::midi_rpc::RpcDeviceIfc::FsEntries> answer;
        try
        {
            answer = awaitPlanningAnswer (rawFileSystem ? device->fsRawReadDirAsync (path) : device->fsReadDirAsync (path), &error);
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        if (! answer.has_value())
            return norvane::midi_rpc::RpcCallResult { false, juce::String::fromUTF8 (error.data(), static_cast<int> (error.size())) };
        entries = std::move (*answer);
        return norvane::midi_rpc::RpcCallResult { true, {} };
    };
}

// The destination of an empty folder's task: a computer folder is given by its own path (a place
// without a name), so that the job creates exactly the folder that the rest of the tree goes
// beside.
Locurl folderItself (const Locurl& place)
{
    if (! place.isComputer())
        return place;
    return { LocurlLocation::computer, computerFileFromPath (place.getFullPath()).getFullPathName(), {}, true, 0 };
}

// The entries of `more` that `merged` does not hold yet (by name and kind), added to it: a device
// with both file systems lists a folder on each, and what both list is copied once.
void addNewEntries (norvane::midi_rpc::RpcDeviceIfc::FsEntries& merged, const norvane::midi_rpc::RpcDeviceIfc::FsEntries& more)
{
    std::set<std::pair<std::string, bool>> seen;
    for (const auto& entry : merged)
        seen.emplace (entry.name, entry.type == 'D');
    for (const auto& entry : more)
        if (seen.emplace (entry.name, entry.type == 'D').second)
            merged.push_back (entry);
}

bool tooDeep (int depth, const Locurl& folder)
{
    if (depth < FerrinAPI::maxPlanningDepth)
        return false;
    ferrin::log::error ("Not planning below {}: folders nest more than {} deep", folder.toString(), FerrinAPI::maxPlanningDepth);
    return true;
}

// An entry extracted into `folder` by this call, or an empty juce::File when it was a folder,
// was refused or could not be written; `failure` then says why (nothing for a folder). `folder` is
// new and private to this process, and the entry's name has passed the archive's checks, so the
// file lands inside it.
juce::File extractEntry (norvane::juce_tools::SafeZipArchive& package, int index, const juce::File& folder, juce::String& failure)
{
    const auto* entry = package.getZipFile().getEntry (index);
    if (entry == nullptr)
        return {};
    if (const auto reason = norvane::juce_tools::refusedEntryNameReason (entry->filename); reason.isNotEmpty())
    {
        ferrin::log::error ("Skipping package entry {:?}: {}", entry->filename.toStdString(), reason);
        failure = "The package entry " + entry->filename.quoted() + " is refused: " + reason;
        return {};
    }

    const auto relative = entry->filename.replaceCharacter ('\\', '/');
    const auto target = folder.getChildFile (relative);
    if (relative.endsWithChar ('/'))
    {
        target.createDirectory();
        return {};
    }
    if (target.exists() || ! target.getParentDirectory().createDirectory())
    {
        ferrin::log::error ("Skipping package entry {:?}: it cannot be written", entry->filename.toStdString());
        failure = "The package entry " + entry->filename.quoted() + " cannot be unpacked: something is in its place";
        return {};
    }

    std::vector<uint8_t> bytes;
    if (const auto read = package.readEntry (index, bytes); read.failed())
    {
        ferrin::log::error ("Skipping package entry {:?}: {}", entry->filename.toStdString(), read.getErrorMessage());
        failure = read.getErrorMessage();
        return {};
    }
    if (! target.replaceWithData (bytes.data(), bytes.size()))
    {
        target.deleteFile();
        failure = "The package entry " + entry->filename.quoted() + " cannot be unpacked: it could not be written";
        return {};
    }
    return target;
}

// Why a package yields nothing to send, when neither it nor an entry of it failed.
juce::String whyPackageHoldsNothing (const juce::File& package, const norvane::juce_tools::SafeZipArchive& archive)
{
    if (package.getSize() == 0)
        return "The package is empty (0 bytes)";
    if (! archive.isZipArchive())
        return "The package is not a zip archive";
    if (archive.getNumEntries() == 0)
        return "The package holds no files";
    return "The package holds no audio file";
}
} // namespace

void FerrinAPI::copy (const Locurl& source, const Target& target)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    post ([this, source, target] { planCopy (source, target); });
}

void FerrinAPI::copyFromMachine (Locurl source, Locurl destination)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    post ([this, source, destination] { planCopyFromMachine (source, destination, 0); });
}

void FerrinAPI::sendSpecialFile (Locurl file, const Target& target)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    post ([this, file, target] { planSpecialFile (file, target); });
}

void FerrinAPI::sendSpecialFilesInFolder (Locurl folder, const Target& target)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    post ([this, folder, target] { planSpecialFilesInFolder (folder, target); });
}

void FerrinAPI::planCopy (const Locurl& source, const Target& target)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    if (source.isComputer())
        copyFromComputer (source, target);
    else
        copyFile (source, target);
}

void FerrinAPI::copyFromComputer (const Locurl& source, const Target& target)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    if (! source.isDirectory)
    {
        copyFile (source, target);
        return;
    }

    const auto device = registry.getDevice (target.location).lock();
    const auto wildcard = device != nullptr && device->isFsRawFileWritingSupported() ? presetWildcard : formatManager.getWildcardForAllFormats();
    const auto folder = computerFileFromPath (source.getFullPath());
    const Target below { target.location, target.destinationPath, source.path };
    int queued = 0;
    // Folders whose names match the wildcard are listed too: they are made by their files' copies.
    for (const auto& item : findFilesBelow (folder, wildcard))
    {
        if (planningShouldStop())
            return;
        if (! item.isDirectory())
        {
            copyFile (Locurl::fromFile (item), below);
            ++queued;
        }
    }
    for (const auto& empty : emptyFoldersIn (folder))
    {
        const auto place = Locurl::fromFile (empty);
        queue (FerrinTaskType::emptyFolder, place, folderItself (computerSourceDestination (place, below)));
        ++queued;
    }
    if (queued == 0)
        queueFailed (FerrinTaskType::copy, source, folderItself (computerSourceDestination (source, below)),
                     "Nothing to copy: the folder holds no " + juce::String (wildcard == presetWildcard ? "preset" : "audio") + " file");
}

void FerrinAPI::copyFile (const Locurl& source, const Target& target, int depth)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    if (! source.isComputer() && source.isDirectory)
    {
        if (tooDeep (depth, source))
            return;
        auto device = registry.getDevice (source.location);
        post ([this, device, target, source, depth] { copyDeviceFolder (device, target, source, depth); });
        return;
    }

    if (source.isComputer() && ! source.isDirectory)
    {
        queue (FerrinTaskType::copy, source, computerSourceDestination (source, target));
        return;
    }

    queue (FerrinTaskType::copy, source, copyDestination (source, target));
}

void FerrinAPI::copyDeviceFolder (DeviceRef device, const Target& target, const Locurl& source, int depth)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    const auto listedPath = source.getFullPath();
    const auto destination = copyDestination (source, target);
    // Both file systems' listings, as one: the folder is empty only when every listing says so. An
    // answer with no entries counts once the device has shown the folder empty; where that cannot
    // be shown (the folder is on the other file system only, most often), it adds nothing, and
    // only when no file system listed the folder is that the failure.
    std::optional<FsEntries> merged;
    juce::String unconfirmed;
    for (const bool raw : { false, true })
    {
        if (planningShouldStop())
            return;
        const auto locked = device.lock();
        if (locked == nullptr)
            return;
        if (! (raw ? locked->isFsRawReadDirSupported() : locked->isFsReadDirSupported()))
            continue;
        bool markerListed = false;
        auto entries = listForPlanning (locked, raw, source, destination, markerListed);
        if (entries.has_value() && entries->empty() && ! markerListed)
            entries = showEmptyForPlanning (locked, raw, source, destination, &unconfirmed);
        if (! entries.has_value())
            continue;
        if (! merged.has_value())
            merged = std::move (entries);
        else
            addNewEntries (*merged, *entries);
    }
    if (planningShouldStop())
        return;
    if (merged.has_value())
    {
        if (unconfirmed.isNotEmpty())
            ferrin::log::info ("Listing {} on one file system only: {}", listedPath, unconfirmed);
        queueListedEntries (*merged, listedPath, source, target, depth);
    }
    else if (unconfirmed.isNotEmpty())
    {
        if (const auto locked = device.lock())
            reportListingFailure (locked, source, destination, unconfirmed);
    }
}

std::optional<FerrinAPI::FsEntries> FerrinAPI::listForPlanning (const std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc>& device, bool rawFileSystem,
                                                                const Locurl& folder, const Locurl& destination, bool& markerListed)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    FsEntries entries;
    const auto path = toDeviceCharset (folder.getFullPath());
    const auto listed = planningListingOf (device, rawFileSystem) (path, entries);
    if (planningShouldStop())
        return std::nullopt;
    if (listed.ok)
    {
        markerListed = norvane::midi_rpc::clearLeftMarkers (*device, rawFileSystem, path, entries);
        return entries;
    }
    reportListingFailure (device, folder, destination, listed.error);
    return std::nullopt;
}

std::optional<FerrinAPI::FsEntries> FerrinAPI::showEmptyForPlanning (const std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc>& device, bool rawFileSystem,
                                                                     const Locurl& folder, const Locurl& destination, juce::String* unconfirmed)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    auto shown = norvane::midi_rpc::showFolderEmpty (*device, rawFileSystem, toDeviceCharset (folder.getFullPath()), planningListingOf (device, rawFileSystem));
    if (planningShouldStop())
        return std::nullopt;
    if (shown.isListed())
        return std::move (shown.entries);
    if (unconfirmed != nullptr && shown.outcome == norvane::midi_rpc::CheckedFolderListing::Outcome::unconfirmed)
        *unconfirmed = shown.error;
    else
        reportListingFailure (device, folder, destination, shown.error);
    return std::nullopt;
}

void FerrinAPI::reportListingFailure (const std::shared_ptr<norvane::midi_rpc::RpcDeviceIfc>& device, const Locurl& folder, const Locurl& destination,
                                      const juce::String& reason)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    ferrin::log::error ("Exception when trying to list files: {}", reason);
    // An unplugged device ends its planning quietly: its disappearance is what the user sees.
    if (registry.getDevice (folder.location).lock() == device)
        queueUnlessCleared ([&] { manager->addFailedTask (FerrinTaskType::copy, folder, destination, listingFailure (folder, reason)); });
}

void FerrinAPI::queueListedEntries (const FsEntries& entries, const juce::String& listedPath, const Locurl& source, const Target& target, int depth)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    try
    {
        if (entries.empty())
        {
            queue (FerrinTaskType::emptyFolder, source, folderItself (copyDestination (source, target)));
            return;
        }
        for (const auto& entry : entries)
        {
            const auto name = listedEntryName (entry);
            if (name.isNotEmpty())
                copyFile (listedChild (source.location, listedPath, name, entry), target, depth + 1);
        }
    }
    catch (const std::exception& e)
    {
        ferrin::log::error ("Exception when trying to list files: {}", e.what());
    }
}

void FerrinAPI::planCopyFromMachine (const Locurl& source, const Locurl& destination, int depth)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    if (planningShouldStop())
        return;
    if (source.isComputer() || ! source.isDirectory)
    {
        queue (FerrinTaskType::copy, source, destination);
        return;
    }
    if (tooDeep (depth, source))
        return;
    const auto device = registry.getDevice (source.location).lock();
    if (device == nullptr)
        return;

    const auto listedPath = source.getFullPath();
    bool markerListed = false;
    auto entries = listForPlanning (device, false, source, destination, markerListed);
    if (entries.has_value() && entries->empty() && ! markerListed)
        entries = showEmptyForPlanning (device, false, source, destination);
    if (! entries.has_value())
        return;
    try
    {
        if (entries->empty())
        {
            queue (FerrinTaskType::emptyFolder, source, folderItself (destination));
            return;
        }
        for (const auto& entry : *entries)
        {
            const auto name = listedEntryName (entry);
            if (name.isEmpty())
                continue;
            const auto child = listedChild (source.location, listedPath, name, entry);
            const auto childDestination = Locurl::fromString (destination.getFullPath() + juce::File::getSeparatorString() + name);
            if (child.isDirectory)
                planCopyFromMachine (child, childDestination, depth + 1);
            else
                queue (FerrinTaskType::copy, child, childDestination);
        }
    }
    catch (const std::exception& e)
    {
        ferrin::log::error ("Exception when trying to list files: {}", e.what());
    }
}

void FerrinAPI::planSpecialFile (const Locurl& file, const Target& target)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    if (! file.isComputer() || file.isDirectory)
        return;

    if (ferrin::file_kinds::isZipArchive (file.name))
    {
        sendZipPackage (file, target);
        return;
    }
    if (ferrin::file_kinds::isSysexFile (file.name))
    {
        queue (FerrinTaskType::sysex, file, Locurl (target.location, "/", ".", false, 0));
        return;
    }

    const auto fullPath = file.getFullPath();
    const auto afterSeparator = fullPath.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    const auto extension = afterSeparator.contains (".") ? afterSeparator.fromLastOccurrenceOf (".", true, false) : juce::String();
    const bool audio = computerFileFromPath (fullPath).existsAsFile() && extension.isNotEmpty()
        && formatManager.findFormatForFileExtension (extension) != nullptr;
    if (audio || ferrin::file_kinds::isPresetFile (file.name))
    {
        queue (FerrinTaskType::copy, file, Locurl (target.location, file.rebaseFolder (target.sourceRoot, target.destinationPath), file.name, true, 0));
        return;
    }
    sendBackupToEmpty (file, target.location);
}

void FerrinAPI::planSpecialFilesInFolder (const Locurl& folder, const Target& target)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    if (! folder.isComputer())
        return;
    if (! folder.isDirectory)
    {
        planSpecialFile (folder, target);
        return;
    }
    auto items = findFilesBelow (computerFileFromPath (folder.getFullPath()), getSpecialFilesWildcard());
    if (items.size() >= 2)
        items.sort();
    int files = 0;
    for (const auto& item : items)
    {
        if (planningShouldStop())
            return;
        if (! item.isDirectory())
        {
            planSpecialFile (Locurl::fromFile (item), target);
            ++files;
        }
    }
    if (files == 0)
        queueFailed (FerrinTaskType::copy, folder, Locurl (target.location, target.destinationPath, folder.name, true, 0),
                     "Nothing to send: the folder holds no file the device takes");
}

juce::String FerrinAPI::getSpecialFilesWildcard()
{
    static const std::pair<FamilyID, int> deviceFileKinds[] = {
        { 0, 3 },
        { 0, 0 },
        { 1, 3 },
        { 1, 0 },
        { 2, 3 },
        { 6, 0 },
        { 5, 3 },
        { 5, 0 },
        { 3, 0 },
        { 3, 3 },
        { 4, 0 },
        { 4, 3 },
        { 7, 0 },
        { 7, 3 },
        { 9, 3 },
        { 9, 0 },
        { 10, 3 },
        { 10, 0 },
    };
    auto wildcard = formatManager.getWildcardForAllFormats() + ";" + presetWildcard;
    for (const auto& [family, fileType] : deviceFileKinds)
        wildcard << ";*" << familyCode (family) << fileTypeToken (family, fileType);
    return wildcard;
}

void FerrinAPI::sendZipPackage (const Locurl& file, const Target& target)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    const Locurl destination (target.location, target.destinationPath, file.name, true, 0);
    const auto packageFile = computerFileFromPath (file.getFullPath());
    norvane::juce_tools::SafeZipArchive package (packageFile);
    if (! package.isOk())
    {
        queueFailed (FerrinTaskType::copy, file, destination, "The package cannot be read: " + package.getStatus().getErrorMessage());
        return;
    }

    // The unpacked files wait in this process's private temporary folder and go with it.
    const auto temp = jobTempFolder();
    const auto tempRoot = temp == juce::File() ? juce::File() : temp.getNonexistentChildFile ("lctmp", {}, true);
    // Taken literally: a package named "~x.zip" would otherwise unpack into the home folder of x.
    const auto unpackFolder = tempRoot == juce::File() ? juce::File() : nonexistentFileIn (tempRoot, file.name.dropLastCharacters (4), {});
    if (unpackFolder == juce::File() || ! unpackFolder.createDirectory())
    {
        queueFailed (FerrinTaskType::copy, file, destination, "The package cannot be unpacked: no temporary folder could be made");
        return;
    }

    juce::Array<Locurl> kept;
    std::vector<std::pair<Locurl, juce::String>> failed;
    for (int i = 0; i < package.getNumEntries(); ++i)
    {
        if (planningShouldStop())
            return;
        juce::String failure;
        const auto extracted = extractEntry (package, i, unpackFolder, failure);
        if (failure.isNotEmpty())
        {
            // Named after the entry, in the place it would have had.
            const auto* entry = package.getZipFile().getEntry (i);
            const auto name = entry->filename.replaceCharacter ('\\', '/').trimCharactersAtEnd ("/");
            const auto folder = literalChildFile (unpackFolder, localRelativePathFromDevice (name)).getParentDirectory();
            failed.emplace_back (Locurl (LocurlLocation::computer, folder.getFullPathName(), name.fromLastOccurrenceOf ("/", false, false), false, 0),
                                 failure);
        }
        if (extracted == juce::File())
            continue;
        if (createAudioFileReader (formatManager, extracted) != nullptr)
            kept.add (Locurl::fromFile (extracted));
        else
            extracted.deleteFile();
    }

    auto root = tempRoot.getFullPathName();
    const bool hasSubFolder = unpackFolder.getNumberOfChildFiles (juce::File::findDirectories) > 0;
    if (hasSubFolder && literalChildFile (unpackFolder, unpackFolder.getFileNameWithoutExtension()).exists())
        root = unpackFolder.getFullPathName();

    for (const auto& place : kept)
        planSpecialFile (place, { target.location, target.destinationPath, root });
    for (const auto& [place, why] : failed)
        queueFailed (FerrinTaskType::copy, place, Locurl (target.location, place.rebaseFolder (root, target.destinationPath), place.name, true, 0), why);
    if (kept.isEmpty() && failed.empty())
        queueFailed (FerrinTaskType::copy, file, destination, whyPackageHoldsNothing (packageFile, package));
}
