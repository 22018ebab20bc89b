/*
 * Deletes in two phases that share one ordered list. The prepare step walks the source folder
 * depth first and adds each entry after its contents, then the source itself; the work step sends
 * one deletion per item in that order. Both phases choose the file system with the same tests in
 * the same order, so the paths are deleted where they were listed. A lost connection, a cancel or
 * a listing fault during the walk fails the job before anything is deleted.
 */
#include "jobs/machine_delete_ferrin_job.h"

#include "base/log.h"
#include "device_api/checked_folder_listing.h"
#include "device_api/device_charset.h"
#include "jobs/device_folder_walk.h"

namespace
{
const juce::String connectionLostText ("Device connection lost");
const juce::String cancelledText ("Cancelled");
} // namespace

MachineDeleteFerrinJob::MachineDeleteFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r) : DeviceFerrinJob (std::move (t), r) {}

MachineDeleteFerrinJob::~MachineDeleteFerrinJob() = default;

bool MachineDeleteFerrinJob::prepare()
{
    if (! startPreparingEntries())
        return false;
    const auto& source = task->source;

    device = registry.getDevice (source.location);
    if (device.expired())
    {
        setStatus (FerrinTaskStatus::failed, "Couldn't connect to device");
        return false;
    }

    // Kept in the job because the final status text in deleteItems also depends on it.
    isDirectory = source.isDirectory;
    if (isDirectory)
    {
        setStatus (FerrinTaskStatus::preparing, "Resolving directory contents");
        const auto locked = device.lock();
        if (locked == nullptr)
        {
            setStatus (FerrinTaskStatus::failed, connectionLostText);
            return false;
        }
        // This choice must match the one in doWork. A device that supports neither deletion
        // collects nothing here and is refused there.
        if (locked->isFsDeleteFileSupported())
            collectSampleFolder (*locked, source.getFullPath(), source.location);
        else if (locked->isFsRawDeleteFileSupported())
            collectRawFolder (*locked, source.getFullPath(), source.location);

        // Tested before listingFault because collectFolder sets both when the device goes away
        // during a listing, and the lost connection is the cause to show.
        if (connectionLost)
        {
            setStatus (FerrinTaskStatus::failed, connectionLostText);
            return false;
        }
        // A collection cut short by a cancel must not be worked through.
        if (shouldStop())
        {
            setStatus (FerrinTaskStatus::failed, cancelledText);
            return false;
        }
        // Nor one with a folder the device would not list: deleting it would be left to whether
        // the device deletes folders with what they hold.
        if (listingFault.isNotEmpty())
        {
            ferrin::log::error ("Delete Job: {}", listingFault);
            setStatus (FerrinTaskStatus::failed, listingFault);
            return false;
        }
    }

    // Added after the contents, as a folder's entries must go before it. It also means the list is
    // never empty, which deleteItems needs for its division.
    items.add (Locurl (source.location, source.path, source.name, isDirectory, 0));
    return true;
}

void MachineDeleteFerrinJob::collectSampleFolder (RpcDeviceIfc& d, const juce::String& folder, int location)
{
    collectFolder (d, false, folder, location, 0);
}

void MachineDeleteFerrinJob::collectRawFolder (RpcDeviceIfc& d, const juce::String& folder, int location)
{
    collectFolder (d, true, folder, location, 0);
}

void MachineDeleteFerrinJob::collectFolder (RpcDeviceIfc& d, bool rawFileSystem, const juce::String& folder, int location, int depth)
{
    // Once one call has met a fault, the calls for its sibling folders return at once. Outer loops
    // may still add entries, but prepare then fails the job and the list is not used.
    if (shouldStop() || connectionLost || listingFault.isNotEmpty())
        return;
    // The source has depth 0 and a folder at maxDepth is still listed: with a limit of 2, depths
    // 0, 1 and 2 are listed and 3 is not. The caller still adds the unlisted folder itself.
    if (depth > device_folder_walk::maxDepth)
    {
        // Whatever lies deeper is left to the device's answer to this folder's deletion.
        ferrin::log::error ("Delete Job, folders nested too deeply, not listed: {}", folder);
        return;
    }

    const auto listed = norvane::midi_rpc::listFolderChecked (d, rawFileSystem, toDeviceCharset (folder));
    // A folder that could not be shown empty, since no marker could be placed in it (it is not on
    // this file system, most often), is left to the device's answer to its deletion.
    if (listed.outcome == norvane::midi_rpc::CheckedFolderListing::Outcome::unconfirmed)
        return;
    if (! listed.isListed())
    {
        // Asked right after the failure, to tell a device that is gone from one that merely
        // refused the listing.
        connectionLost = deviceGone (d);
        listingFault = "Could not list " + device_folder_walk::inQuotes (folder) + ", nothing was deleted: " + listed.error;
        return;
    }
    const auto& entries = listed.entries;

    try
    {
        for (const auto& entry : entries)
        {
            const auto name = device_folder_walk::entryName (entry, folder, "Delete Job");
            if (! name.has_value())
                continue;
            const bool entryIsFolder = device_folder_walk::isFolder (entry);
            // The recursion must come before the add below. For a source Kit listing Sub, which
            // holds a.wav, and then b.wav, the list becomes a.wav, Sub, b.wav and, from prepare,
            // Kit.
            if (entryIsFolder)
                collectFolder (d, rawFileSystem, device_folder_walk::childPath (folder, *name), location, depth + 1);
            items.add (Locurl (location, folder, *name, entryIsFolder, entry.size));
        }
    }
    catch (const std::exception& e)
    {
        ferrin::log::error ("Delete Job, setting up files to delete exception: {}", e.what());
    }
}

bool MachineDeleteFerrinJob::doWork()
{
    const auto locked = startWork();
    if (locked == nullptr)
        return false;
    if (locked->isFsDeleteFileSupported())
        return deleteSampleItems (*locked);
    if (locked->isFsRawDeleteFileSupported())
        return deleteRawItems (*locked);
    setStatus (FerrinTaskStatus::failed, "Removing files is not supported on the device");
    return false;
}

bool MachineDeleteFerrinJob::deleteSampleItems (RpcDeviceIfc& d)
{
    return deleteItems (d, false);
}

bool MachineDeleteFerrinJob::deleteRawItems (RpcDeviceIfc& d)
{
    return deleteItems (d, true);
}

bool MachineDeleteFerrinJob::deleteItems (RpcDeviceIfc& d, bool rawFileSystem)
{
    const int n = items.size();
    // Progress counts the items before the current one: four items report 0, 0.25, 0.5 and 0.75,
    // and 1 is set after the loop.
    const float step = 1.0f / static_cast<float> (n);
    for (int i = 0; i < n; ++i)
    {
        // A cancel takes effect between two requests. Items already deleted stay deleted, and the
        // rest are not touched.
        if (shouldStop())
        {
            lastResult = { false, cancelledText };
            setStatus (FerrinTaskStatus::failed, cancelledText);
            return false;
        }
        setTaskProgress (static_cast<float> (i) * step);

        const auto& item = items.getReference (i);
        const auto fullPath = item.getFullPath();
        setStatus (FerrinTaskStatus::inProgress, "Deleting: " + device_folder_walk::inQuotes (fullPath));
        const auto path = toDeviceCharset (fullPath);
        // The folder mark selects the request, so it must be right for each item. lastResult is
        // overwritten every time; after the loop it holds the answer for the source, the last
        // item, and that answer decides the job's final status.
        if (item.isDirectory)
            lastResult = rawFileSystem ? d.fsRawDeleteDir (path) : d.fsDeleteDir (path);
        else
            lastResult = rawFileSystem ? d.fsRawDeleteFile (path) : d.fsDeleteFile (path);

        // One failed deletion does not stop the others, but a device that is gone answers none of
        // them, and each would wait for its give-up.
        if (! lastResult.ok && deviceGone (d))
        {
            ferrin::log::error ("Delete Job, device lost while deleting {}: {}", fullPath, lastResult.error);
            setStatus (FerrinTaskStatus::failed, connectionLostText);
            return false;
        }
    }
    setTaskProgress (1.0f);

    if (lastResult.ok)
    {
        // Replaced by a plain success, which drops whatever text came with the last answer.
        lastResult = { true, {} };
        setStatus (FerrinTaskStatus::done, juce::String (isDirectory ? "Dir" : "File") + " has been deleted");
        return true;
    }
    setStatus (FerrinTaskStatus::failed, lastResult.error);
    return false;
}
