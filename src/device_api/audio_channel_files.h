#pragma once

#include <juce_core/juce_core.h>

#include "device_api/audio_file_blocks.h"
#include "device_api/rpc_call_result.h"

namespace norvane::midi_rpc
{
// The text of a conversion that `shouldStop` ended.
inline constexpr const char* audioConversionStoppedText = "Cancelled";

// Writes the average of the file's channels beside it, named with " mono" before the extension;
// if that name is taken, the next free numbered name is used, so no user file is overwritten.
// `shouldStop` is asked before every block read; a stop removes the file being written.
RpcCallResult sumAudioChannelsToMono (const juce::File& file, const ShouldStop& shouldStop = {});

// Writes each channel as a mono file of its own under the next free numbered sibling name, all in
// one pass over the file. A stop removes the files being written.
RpcCallResult splitAudioChannels (const juce::File& file, const ShouldStop& shouldStop = {});
} // namespace norvane::midi_rpc
