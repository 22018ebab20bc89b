#pragma once

#include <cstdint>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "device_api/rpc_call_result.h"

namespace norvane::midi_rpc
{
// WAV sampler metadata carrying a device sample's loop. The sample period follows the rate.
juce::StringPairArray createSampleWavMetadata (int loopType, int loopStart, int loopEnd, int sampleRate = 48000);

// A file the user keeps is synced to the disk before it takes its name; one that is read once and
// deleted (a backup's sample, deflated into the archive) need not wait for the disk.
enum class SampleFileLife
{
    kept,
    temporary
};

// Writes a downloaded device sample as a 16-bit WAV file at the rate from its header, replacing
// a file of the same name. Samples are interleaved for stereo; an incomplete last frame is dropped.
// The file appears only once it is whole: a write that fails (a full disk) leaves no file there and
// takes back the bytes it had written. The bytes are made once in memory, in the framework's WAV
// layout; `fileBytes`, when given, receives them once the file holds them (an archive that stores
// the sample need not read the file back).
RpcCallResult writeSampleToTempWavFile (const juce::File& file,
                                        const std::vector<int16_t>& samples,
                                        bool stereo,
                                        int loopType,
                                        int loopStart,
                                        int loopEnd,
                                        int sampleRate,
                                        SampleFileLife life = SampleFileLife::kept,
                                        std::vector<uint8_t>* fileBytes = nullptr);
} // namespace norvane::midi_rpc
