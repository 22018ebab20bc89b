#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

#include "device_api/rpc_call_result.h"

namespace norvane::midi_rpc
{
inline constexpr double deviceSampleRate = 48000.0;
// A source this close to the device rate keeps its own rate; farther off it is resampled.
inline constexpr double deviceRateTolerance = 1000.0;

struct SampleLoop
{
    int loopType = 127;
    int loopStart = 0;
    int loopEnd = 0;
};

// What a local file becomes on the device: its frame count, rate and loop after any resampling.
struct DeviceUploadPlan
{
    bool resample = false;
    int numSamples = 0;
    double sampleRate = 0.0;
    SampleLoop loop;
};

// The source rates taken, in hertz: from telephone-band recordings to eight times 96 kHz. The
// conversion's filters and pulls grow with the ratio to the device rate, so a file that declares
// a rate far outside (a damaged header, a crafted file) would cost what it declares rather than
// what it holds.
inline constexpr double lowestSourceRate = 1000.0;
inline constexpr double highestSourceRate = 768000.0;

bool needsResamplingForDevice (double sourceRate);

// Why audio of this rate and length cannot go to the device, in lower case to follow a failure
// text ("...: the file holds no audio"), or empty when it can.
juce::String whyAudioCannotBeConverted (double sourceRate, int64_t lengthInFrames);

// Leading decimal digits with an optional sign, 0 when no digit leads, saturated to the int range.
int parseLeadingInt (const juce::String& text);

// The loop from a reader's WAV sampler metadata, with the device defaults for missing keys.
SampleLoop readSampleLoop (const juce::StringPairArray& metadata, int64_t lengthInFrames);

// Frame counts of 2^31 and more, and rates of 0 or below, are refused rather than overflowed.
RpcCallResult planDeviceUpload (double sourceRate, int64_t lengthInFrames, const SampleLoop& loop, DeviceUploadPlan& plan);
} // namespace norvane::midi_rpc
