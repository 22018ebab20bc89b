#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jobs/device_ferrin_job.h"

// Moves a file or a whole folder to another place on the same device out of requests that each
// touch one entry: the target folders are created, every file is renamed to its new place, then the
// emptied source folders are deleted, deeper ones first. Each request goes to the sample file
// system when the device offers it there, to the raw one otherwise.
//
// A move that was cut can be asked again: a destination folder that is there is used as it is, a
// file whose content is at its destination already counts as moved, and a different file of the
// same name at the destination is refused by name, its source left in place.
//
// A folder is moved only when its whole tree could be listed, and a source folder is deleted only
// when it is known to be empty: a device that deletes folders with content would otherwise lose the
// files that were never renamed.
class MachineInternalMoveFerrinJob : public DeviceFerrinJob
{
public:
    MachineInternalMoveFerrinJob (std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
    ~MachineInternalMoveFerrinJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    void listSampleFolder (RpcDeviceIfc& device, const juce::String& folder, int location);
    void listRawFolder (RpcDeviceIfc& device, const juce::String& folder, int location);
    void listFolder (RpcDeviceIfc& device, bool rawFileSystem, const juce::String& folder, int depth);
    // A source folder whose files were renamed away is deleted only when a fresh listing, checked
    // as the first one was, shows it empty; false, with the job failed, otherwise.
    bool isEmptyNow (RpcDeviceIfc& device, const std::string& folder);
    // The place below the destination that a path below the source moves to.
    juce::String destinationFor (const juce::String& pathBelowSource) const;
    void fail (const juce::String& what, const juce::String& why);
    // The (hash, size) of the file at `path` (device text), nothing when no file is there.
    norvane::midi_rpc::RpcCallResult fileAt (RpcDeviceIfc& device, const std::string& path, std::optional<std::pair<uint32_t, uint32_t>>& content);

    juce::String destinationPath;
    juce::String sourcePath;
    std::vector<std::string> foldersToCreate;
    std::vector<std::string> foldersToDelete;
    std::vector<std::pair<std::string, std::string>> renames;
    // (hash, size) of each file to rename, as the source's listing gave them.
    std::map<std::string, std::pair<uint32_t, uint32_t>> sourceContent;
    // Source folders that a checked listing showed to be empty (a refused listing also answers
    // with no entries): nothing is renamed out of them, and they are deleted without another look.
    std::vector<std::string> foldersShownEmpty;
    // Why the listing is incomplete; empty while it is whole.
    juce::String listingFault;
    bool listsRawFileSystem = false;
};
