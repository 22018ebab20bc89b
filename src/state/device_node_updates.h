#pragma once

#include <cstdint>

#include <juce_data_structures/juce_data_structures.h>

#include "device_link/messages/all_messages.h"
#include "state/method_support.h"

// What the information pollers write into a DEVICE node, on the message thread. The order of the
// writes is what listeners observe: "connected" turns true only after the name and method flags.
void applyPingUpdate (juce::ValueTree deviceNode, const norvane::MidiRpcPingResponse::DeviceInfo& info, const MethodSupport& support);
void applyVersionUpdate (juce::ValueTree deviceNode, const norvane::MidiRpcSoftwareVersionResponse::Data& version);
void applyStorageUpdate (juce::ValueTree deviceNode, const norvane::MidiRpcStorageSpaceResponse::Data& storage);
void applyMachineUidUpdate (juce::ValueTree deviceNode, uint32_t machineUid);
void applyNoResponseUpdate (juce::ValueTree deviceNode);
