#pragma once

#include <juce_core/juce_core.h>

#include "device_api/rpc_call_result.h"

namespace norvane::midi_rpc
{
// Writes the average of the file's channels beside it, named with " mono" before the extension;
// if that name is taken, the next free numbered name is used, so no user file is overwritten.
RpcCallResult sumAudioChannelsToMono (const juce::File& file);

// Writes each channel as a mono file of its own under the next free numbered sibling name.
RpcCallResult splitAudioChannels (const juce::File& file);
} // namespace norvane::midi_rpc
