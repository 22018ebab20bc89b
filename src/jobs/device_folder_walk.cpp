/*
 * Gives folder walks their basic steps: list a folder on the chosen file system, reduce each entry
 * to a bare name, test its type and join the name to its folder for the next level. Paths are
 * converted to device text on the way out and names back on the way in.
 */
#include "jobs/device_folder_walk.h"

#include "base/log.h"
#include "device_api/device_charset.h"
#include "jobs/locurl.h"

namespace device_folder_walk
{
using norvane::midi_rpc::RpcDeviceIfc;

norvane::midi_rpc::RpcCallResult listFolder (RpcDeviceIfc& device, bool rawFileSystem, const juce::String& folder, RpcDeviceIfc::FsEntries& entries)
{
    const auto path = toDeviceCharset (folder);
    return rawFileSystem ? device.fsRawReadDir (path, entries) : device.fsReadDir (path, entries);
}

std::optional<juce::String> entryName (const norvane::FsDirEntry& entry, const juce::String& folder, const char* jobName)
{
    const auto listed = fromDeviceCharset (entry.name);
    // "/a/kick.wav" gives "kick.wav"; without a slash the index is -1 and the whole name is kept.
    const auto name = listed.substring (listed.lastIndexOfChar ('/') + 1);
    if (name.isEmpty() || name == "." || name == "..")
    {
        ferrin::log::warn ("{}: skipping the entry \"{}\" listed in {}", jobName, listed, folder);
        return std::nullopt;
    }
    return name;
}

bool isFolder (const norvane::FsDirEntry& entry)
{
    return entry.type == 0x44; // 'D'
}

juce::String inQuotes (const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String childPath (const juce::String& folder, const juce::String& name)
{
    return Locurl (LocurlLocation::none, folder, name, false, 0).getFullPath();
}
} // namespace device_folder_walk
