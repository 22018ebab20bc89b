#pragma once

#include <array>
#include <memory>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "device_api/sample_rate_converter.h"

namespace norvane::midi_rpc
{
// Delivers a reader source's audio at the rate given to prepareToPlay. Only the first two of the
// reader's channels are converted; the wrapped source is not owned.
class R8bResamplingAudioSource : public juce::AudioSource
{
public:
    R8bResamplingAudioSource (juce::AudioFormatReaderSource* source, double sourceSampleRate);
    ~R8bResamplingAudioSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    int channelCount() const;

    juce::AudioFormatReaderSource* source;
    double sourceSampleRate;
    double targetSampleRate = 0.0;
    int blockSize = 0;
    int inputBlockSize = 0; // source frames pulled at a time
    // Converted samples not yet delivered, oldest first; `pendingStart` marks the oldest.
    std::array<std::vector<double>, 2> pending;
    size_t pendingStart = 0;
    std::array<std::unique_ptr<SampleRateConverter>, 2> resamplers;
    juce::AudioBuffer<float> pullBuffer;
    std::vector<double> pullDoubles;
};
} // namespace norvane::midi_rpc
