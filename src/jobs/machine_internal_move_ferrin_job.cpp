#include "jobs/machine_internal_move_ferrin_job.h"

#include <algorithm>

#include "base/log.h"
#include "device_api/checked_folder_listing.h"
#include "device_api/device_charset.h"
#include "jobs/device_folder_creation.h"
#include "jobs/device_folder_walk.h"
#include "jobs/device_job_routines.h"
#include "state/path_strings.h"

namespace
{
using norvane::midi_rpc::RpcCallResult;
using norvane::midi_rpc::RpcDeviceIfc;

// One step of the work: the request on the sample file system when the device offers it there, on
// the raw one otherwise; nothing when it offers neither.
template <class Sample, class Raw>
std::optional<RpcCallResult> onEitherFileSystem (bool sampleSupported, bool rawSupported, Sample&& sample, Raw&& raw)
{
    if (sampleSupported)
        return sample();
    if (rawSupported)
        return raw();
    return std::nullopt;
}
} // namespace

MachineInternalMoveFerrinJob::MachineInternalMoveFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : DeviceFerrinJob (std::move (t), r)
{
}

MachineInternalMoveFerrinJob::~MachineInternalMoveFerrinJob() = default;

bool MachineInternalMoveFerrinJob::prepare()
{
    if (! startPreparingEntries())
        return false;
    const auto& source = task->source;

    // Renames happen on the source's device: a destination elsewhere would name a place there that
    // the user never chose.
    if (task->destination.location != source.location)
    {
        setStatus (FerrinTaskStatus::failed, "The destination is not on the same machine");
        return false;
    }
    // A folder given with a trailing "/" still moves its entries to the right places.
    destinationPath = removeTrailingSlash (task->destination.getFullPath());
    sourcePath = removeTrailingSlash (source.getFullPath());

    device = registry.getDevice (source.location);
    const auto locked = device.lock();
    if (locked == nullptr)
    {
        setStatus (FerrinTaskStatus::failed, "Couldn't connect to device");
        return false;
    }

    bool isFree = false;
    const auto info = isDevicePathFree (locked, source, isFree);
    if (! info.ok)
    {
        setStatus (FerrinTaskStatus::failed, info.error);
        return false;
    }

    if (! isFree)
    {
        renames.emplace_back (toDeviceCharset (sourcePath), toDeviceCharset (destinationPath));
        return true;
    }

    // Renaming a folder's files into a place inside it, then deleting the folder, would lose them.
    if (destinationPath == sourcePath || destinationPath.startsWith (sourcePath == "/" ? sourcePath : sourcePath + "/"))
    {
        setStatus (FerrinTaskStatus::failed, "A folder cannot be moved into itself");
        return false;
    }

    foldersToCreate.push_back (toDeviceCharset (destinationPath));
    listsRawFileSystem = ! locked->isFsReadDirSupported();
    if (locked->isFsReadDirSupported())
        listSampleFolder (*locked, sourcePath, source.location);
    else if (locked->isFsRawReadDirSupported())
        listRawFolder (*locked, sourcePath, source.location);
    else
        listingFault = "Listing folders is not supported on the device, nothing was moved";

    if (shouldStop())
    {
        setStatus (FerrinTaskStatus::failed, "Cancelled");
        return false;
    }
    if (listingFault.isNotEmpty())
    {
        ferrin::log::error ("Internal Move of {} to {} not started: {}", sourcePath, destinationPath, listingFault);
        setStatus (FerrinTaskStatus::failed, listingFault);
        return false;
    }

    // The walk met the folders parent first; they are deleted children first.
    std::reverse (foldersToDelete.begin(), foldersToDelete.end());
    foldersToDelete.push_back (toDeviceCharset (sourcePath));
    return true;
}

void MachineInternalMoveFerrinJob::listSampleFolder (RpcDeviceIfc& d, const juce::String& folder, int)
{
    listFolder (d, false, folder, 0);
}

void MachineInternalMoveFerrinJob::listRawFolder (RpcDeviceIfc& d, const juce::String& folder, int)
{
    listFolder (d, true, folder, 0);
}

void MachineInternalMoveFerrinJob::listFolder (RpcDeviceIfc& d, bool rawFileSystem, const juce::String& folder, int depth)
{
    if (shouldStop() || listingFault.isNotEmpty())
        return;
    if (depth > device_folder_walk::maxDepth)
    {
        listingFault = "Folders below " + device_folder_walk::inQuotes (folder) + " are nested too deeply, nothing was moved";
        return;
    }

    auto listed = norvane::midi_rpc::listFolderChecked (d, rawFileSystem, toDeviceCharset (folder));
    if (! listed.isListed())
    {
        listingFault = "Could not list " + device_folder_walk::inQuotes (folder) + ", nothing was moved: " + listed.error;
        return;
    }
    const auto& entries = listed.entries;
    if (entries.empty())
        foldersShownEmpty.push_back (toDeviceCharset (folder));

    try
    {
        for (const auto& entry : entries)
        {
            const auto name = device_folder_walk::entryName (entry, folder, "Internal Move");
            if (! name.has_value())
                continue;
            const auto path = device_folder_walk::childPath (folder, *name);
            if (device_folder_walk::isFolder (entry))
            {
                foldersToDelete.push_back (toDeviceCharset (path));
                foldersToCreate.push_back (toDeviceCharset (destinationFor (path)));
                listFolder (d, rawFileSystem, path, depth + 1);
                if (shouldStop() || listingFault.isNotEmpty())
                    return;
            }
            else
            {
                renames.emplace_back (toDeviceCharset (path), toDeviceCharset (destinationFor (path)));
                sourceContent[renames.back().first] = { entry.hash, entry.size };
            }
        }
    }
    catch (const std::exception& e)
    {
        ferrin::log::error ("Internal Move, setting up files to delete exception: {}", e.what());
        listingFault = "Listing " + device_folder_walk::inQuotes (folder) + " was cut short, nothing was moved: " + e.what();
    }
}

bool MachineInternalMoveFerrinJob::isEmptyNow (RpcDeviceIfc& d, const std::string& folder)
{
    const auto path = fromDeviceCharset (folder);
    const auto listed = norvane::midi_rpc::listFolderChecked (d, listsRawFileSystem, folder);
    if (! listed.isListed())
    {
        ferrin::log::error ("Internal Move, could not list {} before deleting it: {}", path, listed.error);
        fail ("Could not check that " + device_folder_walk::inQuotes (path) + " is empty, it was left in place",
              deviceGone (d) ? juce::String ("Device connection lost") : listed.error);
        return false;
    }
    for (const auto& entry : listed.entries)
        if (device_folder_walk::entryName (entry, path, "Internal Move").has_value())
        {
            ferrin::log::error ("Internal Move, {} still holds {} after the renames", path, fromDeviceCharset (entry.name));
            setStatus (FerrinTaskStatus::failed, device_folder_walk::inQuotes (path) + " still holds entries that were not moved, it was left in place");
            return false;
        }
    return true;
}

juce::String MachineInternalMoveFerrinJob::destinationFor (const juce::String& pathBelowSource) const
{
    const int sourceLength = sourcePath == "/" ? 0 : sourcePath.length();
    return destinationPath + pathBelowSource.substring (sourceLength);
}

bool MachineInternalMoveFerrinJob::doWork()
{
    const auto locked = startWork();
    if (locked == nullptr)
        return false;
    auto& d = *locked;

    // Ends the job at the first failed request, naming what it was about and why; what was done
    // before it stays done.
    const auto failed = [this, &d] (const std::optional<RpcCallResult>& result, const juce::String& what) {
        if (! result.has_value() || result->ok)
            return false;
        ferrin::log::error ("Internal Move: {} failed: {}", what, result->error);
        fail (what, deviceGone (d) ? juce::String ("Device connection lost") : result->error);
        return true;
    };

    // Folders that were there before this run made them: what a cut move left, used as they are.
    std::vector<std::string> foldersThere;
    for (const auto& folder : foldersToCreate)
    {
        const auto result = onEitherFileSystem (
            d.isFsCreateDirSupported(), d.isFsRawCreateDirSupported(), [&] { return d.fsCreateDir (folder); }, [&] { return d.fsRawCreateDir (folder); });
        if (! result.has_value() || result->ok)
            continue;
        const auto path = fromDeviceCharset (folder);
        if (deviceGone (d))
        {
            failed (result, "Could not create the folder " + device_folder_walk::inQuotes (path));
            return false;
        }
        // A refusal may only mean that the folder is there already.
        const auto why = whyNoFolderWasMade (d, path, d.isFsCreateDirSupported() ? DeviceFileSystem::samples : DeviceFileSystem::raw, result->error);
        if (why.isNotEmpty())
        {
            ferrin::log::error ("Internal Move: creating {} failed: {}", path, why);
            fail ("Could not create the folder " + device_folder_walk::inQuotes (path), deviceGone (d) ? juce::String ("Device connection lost") : why);
            return false;
        }
        foldersThere.push_back (folder);
    }

    // Source files left in place because a different file has their name at the destination.
    std::vector<std::pair<std::string, std::string>> refused;
    for (const auto& rename : renames)
    {
        const auto from = fromDeviceCharset (rename.first), to = fromDeviceCharset (rename.second);
        const auto targetFolder = rename.second.substr (0, rename.second.find_last_of ('/'));
        // Only a folder that was there before this run (what a cut move left) can hold a file of
        // that name; into any other folder the device's own refusal of a taken name is enough.
        if (std::find (foldersThere.begin(), foldersThere.end(), targetFolder) != foldersThere.end())
        {
            std::optional<std::pair<uint32_t, uint32_t>> there;
            if (const auto asked = fileAt (d, rename.second, there); ! asked.ok)
            {
                failed (asked, "Could not check what is at " + device_folder_walk::inQuotes (to));
                return false;
            }
            if (there.has_value())
            {
                std::optional<std::pair<uint32_t, uint32_t>> source;
                if (const auto known = sourceContent.find (rename.first); known != sourceContent.end())
                    source = known->second;
                else if (const auto asked = fileAt (d, rename.first, source); ! asked.ok)
                {
                    failed (asked, "Could not check " + device_folder_walk::inQuotes (from));
                    return false;
                }
                if (source != there)
                {
                    ferrin::log::error ("Internal Move: {} not moved, a different file is at {}", from, to);
                    refused.push_back (rename);
                    continue;
                }
                // The same content is at the destination already (an earlier move got it there): the
                // file counts as moved, and its copy at the source goes.
                const auto result = onEitherFileSystem (
                    d.isFsDeleteFileSupported(), d.isFsRawDeleteFileSupported(), [&] { return d.fsDeleteFile (rename.first); }, [&] { return d.fsRawDeleteFile (rename.first); });
                if (failed (result, "Could not delete " + device_folder_walk::inQuotes (from) + ", which is at " + device_folder_walk::inQuotes (to) + " already"))
                    return false;
                continue;
            }
        }
        const auto result = onEitherFileSystem (
            d.isFsRenameFileSupported(),
            d.isFsRawRenameFileSupported(),
            [&] { return d.fsRenameFile (rename.first, rename.second); },
            [&] { return d.fsRawRenameFile (rename.first, rename.second); });
        if (failed (result, "Could not move " + device_folder_walk::inQuotes (from) + " to " + device_folder_walk::inQuotes (to)))
            return false;
    }

    for (const auto& folder : foldersToDelete)
    {
        // A folder that keeps a refused file stays.
        const bool keeps = std::any_of (refused.begin(), refused.end(), [&] (const auto& r) { return r.first.rfind (folder + "/", 0) == 0; });
        if (keeps)
            continue;
        // A folder shown to be empty had nothing renamed out of it; every other one must list no
        // entries after its files went, or it keeps what it still holds.
        const bool shownEmpty = std::find (foldersShownEmpty.begin(), foldersShownEmpty.end(), folder) != foldersShownEmpty.end();
        if (! shownEmpty && ! isEmptyNow (d, folder))
            return false;
        const auto result = onEitherFileSystem (
            d.isFsDeleteDirSupported(), d.isFsRawDeleteDirSupported(), [&] { return d.fsDeleteDir (folder); }, [&] { return d.fsRawDeleteDir (folder); });
        if (failed (result, "Could not delete the folder " + device_folder_walk::inQuotes (fromDeviceCharset (folder))))
            return false;
    }

    if (! refused.empty())
    {
        juce::StringArray names;
        for (const auto& r : refused)
            names.add (device_folder_walk::inQuotes (fromDeviceCharset (r.second)));
        setStatus (FerrinTaskStatus::failed, "Not moved, a different file of the same name is at the destination: " + names.joinIntoString (", "));
        return false;
    }
    setTaskProgress (1.0f);
    setStatus (FerrinTaskStatus::done, {});
    return true;
}

void MachineInternalMoveFerrinJob::fail (const juce::String& what, const juce::String& why)
{
    setStatus (FerrinTaskStatus::failed, why.isEmpty() ? what : what + ": " + why);
}

RpcCallResult MachineInternalMoveFerrinJob::fileAt (RpcDeviceIfc& d, const std::string& path, std::optional<std::pair<uint32_t, uint32_t>>& content)
{
    content.reset();
    if (d.isFsGetFileInfoFromPathSupported())
    {
        norvane::MidiRpcFsSampleGetFileInfoFromPathV1Response::Data info {};
        const auto asked = d.fsGetFileInfoFromPath (path, info);
        if (asked.ok && (info.ok != 0 || info.size != 0 || info.hash != 0))
            content = std::make_pair (info.hash, info.size);
        return asked;
    }
    if (d.isFsRawGetFileInfoFromPathSupported())
    {
        norvane::MidiRpcFsRawGetFileInfoFromPathV1Response::Data info {};
        const auto asked = d.fsRawGetFileInfoFromPath (path, info);
        if (asked.ok && (info.size != 0 || info.hash != 0))
            content = std::make_pair (info.hash, info.size);
        return asked;
    }
    // Without a way to ask, the device's own refusal of a rename onto a taken name has to do.
    return { true, {} };
}
