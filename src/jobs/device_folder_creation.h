#pragma once

#include <juce_core/juce_core.h>

#include "device_api/rpc_device_ifc.h"

// Which of a device's file systems a job writes into.
enum class DeviceFileSystem
{
    samples,
    raw,
};

// Makes the folder `folderPath` ("/"-separated, as the user sees it) on the device with every
// missing folder above it, before a job writes a file into it: a device refuses a file whose folder
// is missing. A folder that is there already is no error. Blocks the job thread while the device
// answers. The empty text when the folder is there now, or when the device makes no folders (its
// refusal of the write then speaks for itself); otherwise why it could not be made.
juce::String ensureDeviceFolder (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& folderPath, DeviceFileSystem fileSystem);

// After the device refused to make the folder `folderPath`: the empty text when the listing of the
// folder above shows the folder there (made earlier), else what the listing tells of the refusal
// (a file in the way, no folder above it), or the listing's own failure; `refusal` when it tells
// nothing. Blocks the job thread while the device answers.
juce::String whyNoFolderWasMade (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& folderPath, DeviceFileSystem fileSystem,
                                 const juce::String& refusal);

// Why the device may have refused a file at `filePath` ("/"-separated), as far as its listings
// tell: the folder it goes into is missing or is a file, or a folder or a file already has its
// name. The empty text when they tell nothing (or the device lists no folders). Blocks the job
// thread while the device answers.
juce::String whereTheDeviceTakesNoFile (norvane::midi_rpc::RpcDeviceIfc& device, const juce::String& filePath, DeviceFileSystem fileSystem);

// `failure` followed by `reason` when there is one: a device's own failure text is kept, and what
// the job found out is added after it.
juce::String withReason (const juce::String& failure, const juce::String& reason);
