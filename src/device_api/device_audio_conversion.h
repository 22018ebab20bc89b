#pragma once

#include <cstdint>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "device_api/device_upload_plan.h"
#include "device_api/progress_info.h"
#include "device_api/rpc_call_result.h"

namespace norvane::midi_rpc
{
// Pulls numSamples frames from the source and encodes them in the device sample format; a mono
// result takes channel 0 only. The progress record is all zeros: the callback only carries abort.
RpcCallResult readAudioSourceForDevice (juce::AudioSource* source,
                                        std::vector<uint8_t>& out,
                                        bool stereo,
                                        int numSamples,
                                        double sampleRate,
                                        uint8_t loopType,
                                        int loopStart,
                                        int loopEnd,
                                        bool& abort,
                                        ProgressCallback progress);

// A local file's reader source in the device sample format, resampled to 48000 Hz when its rate
// is too far from it, with the loop from its sampler metadata; `plan` says what was made.
RpcCallResult convertAudioFileForDevice (juce::AudioFormatReaderSource* source,
                                         bool stereoSupported,
                                         std::vector<uint8_t>& out,
                                         DeviceUploadPlan& plan,
                                         bool& abort,
                                         ProgressCallback progress);

// True when the file, converted unchanged (no resampling, stereo from the file alone), has the
// device's content hash and size.
bool checkIfFileMatchesHashAndSize (juce::AudioFormatManager& formats, const juce::String& localFilePath, uint32_t hash, uint32_t size);
} // namespace norvane::midi_rpc
