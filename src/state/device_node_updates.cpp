/*
 * Translates what a poller learnt about a device into properties of its node. The writes use no
 * undo manager, and listeners run inside each setProperty that changes a value, so a listener sees
 * the node half updated, as far as the writes have come.
 */
#include "state/device_node_updates.h"

#include "base/thread_checks.h"
#include "device_api/device_charset.h"
#include "state/identifiers.h"
#include "state/product_types.h"

void applyPingUpdate (juce::ValueTree node, const norvane::MidiRpcPingResponse::DeviceInfo& info, const MethodSupport& support)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    node.setProperty (IDs::name, fromDeviceCharset (info.name), nullptr);
    node.setProperty (IDs::productType, productTypeFromDeviceId (info.deviceId), nullptr);
    applyMethodSupport (node, support);
    node.setProperty (IDs::connected, true, nullptr);
    // Ends a pending connection request; DevicePingers ignores a change of this property to false.
    node.setProperty (IDs::tryConnect, false, nullptr);
}

void applyVersionUpdate (juce::ValueTree node, const norvane::MidiRpcSoftwareVersionResponse::Data& version)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    node.setProperty (IDs::osVersion, deviceText (version.osVersion), nullptr);
}

void applyStorageUpdate (juce::ValueTree node, const norvane::MidiRpcStorageSpaceResponse::Data& storage)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Text, not numbers: a var holds no unsigned 64-bit value.
    node.setProperty (IDs::storageTotalBytes, juce::String (std::to_string (storage.totalBytes)), nullptr);
    node.setProperty (IDs::storageFreeBytes, juce::String (std::to_string (storage.freeBytes)), nullptr);
}

void applyMachineUidUpdate (juce::ValueTree node, uint32_t machineUid)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // As text, 4000000000 keeps its value; in a var's 32-bit int it would become -294967296.
    node.setProperty (IDs::guid, juce::String (std::to_string (machineUid)), nullptr);
}

void applyNoResponseUpdate (juce::ValueTree node)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // If this changes the value, DevicePingers waits for the poller to end and stops the device
    // before the next line runs.
    node.setProperty (IDs::connected, false, nullptr);
    node.setProperty (IDs::tryConnect, false, nullptr);
    node.setProperty (IDs::errorMessage, "No response", nullptr);
}
