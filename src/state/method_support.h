#pragma once

#include <cstdint>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

// What a ping answer's supported command ids mean for the per-method flags of a DEVICE node.
// Computed wherever the answer arrives; applied on the message thread.
struct MethodSupport
{
    std::vector<juce::Identifier> supported;   // in the order the device listed the ids
    std::vector<juce::Identifier> unsupported; // in the order of rpcMethodIds
};

MethodSupport methodSupportFromIds (const std::vector<uint8_t>& supportedIds);

// Unsupported names are written first, so a name listed as supported always ends up true.
void applyMethodSupport (juce::ValueTree deviceNode, const MethodSupport& support);

// Saved devices carry no support flags: they only hold once the device has answered again.
void removeMethodProperties (juce::ValueTree deviceNode);
