#pragma once

#include <optional>

#include "device_api/rpc_device_ifc.h"

// What the jobs that walk a device's folder tree (delete, device-internal move) share: one listing
// on either file system, and the checks that keep a walk inside the folder it started from.
namespace device_folder_walk
{
// Folders below the walked one that a walk descends into; a device that lists a folder inside
// itself would otherwise make the walk recurse without end.
inline constexpr int maxDepth = 32;

// Lists `folder` (device text) on the raw or the sample file system.
norvane::midi_rpc::RpcCallResult listFolder (norvane::midi_rpc::RpcDeviceIfc& device,
                                             bool rawFileSystem,
                                             const juce::String& folder,
                                             norvane::midi_rpc::RpcDeviceIfc::FsEntries& entries);

// The name a listed entry has inside `folder`: the text after the last "/" of its name. Empty,
// "." and ".." would name no entry, the folder itself or its parent; they give nothing, and the
// skipped entry is logged with `jobName`.
std::optional<juce::String> entryName (const norvane::FsDirEntry& entry, const juce::String& folder, const char* jobName);

bool isFolder (const norvane::FsDirEntry& entry);

// The text in double quotes, as messages show paths; a path may itself start or end with one.
juce::String inQuotes (const juce::String& text);

// `folder` and `name` joined as a device place's full path is ("/" added unless `folder` ends in one).
juce::String childPath (const juce::String& folder, const juce::String& name);
} // namespace device_folder_walk
