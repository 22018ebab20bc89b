#include "device_api/r8b_resampling_audio_source.h"

#include <cmath>

#include "base/log.h"

namespace norvane::midi_rpc
{
R8bResamplingAudioSource::R8bResamplingAudioSource (juce::AudioFormatReaderSource* sourceToWrap, double rate)
    : source (sourceToWrap), sourceSampleRate (rate)
{
}

R8bResamplingAudioSource::~R8bResamplingAudioSource() = default;

int R8bResamplingAudioSource::channelCount() const
{
    const auto* reader = source != nullptr ? source->getAudioFormatReader() : nullptr;
    return reader != nullptr ? juce::jlimit (1, 2, static_cast<int> (reader->numChannels)) : 1;
}

void R8bResamplingAudioSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    targetSampleRate = sampleRate;
    // A block of 0 frames would pull for ever without producing anything.
    blockSize = juce::jmax (1, samplesPerBlockExpected);
    // Pulled in blocks of what one output block needs, so that what each pull produces stays near a
    // block whatever the ratio: a file that declares a rate of 1 Hz upsampled a whole block at once
    // into 48,000 times as many samples (gigabytes).
    const auto needed = std::ceil (static_cast<double> (blockSize) * sourceSampleRate / juce::jmax (1.0, targetSampleRate));
    inputBlockSize = static_cast<int> (juce::jlimit (1.0, static_cast<double> (blockSize), needed));
    for (auto& resampler : resamplers)
        resampler = createSampleRateConverter (sourceSampleRate, targetSampleRate, inputBlockSize);

    if (source != nullptr)
    {
        source->prepareToPlay (blockSize, sourceSampleRate);
        source->setLooping (false);
    }
}

void R8bResamplingAudioSource::releaseResources()
{
    if (source != nullptr)
        source->releaseResources();
    for (auto& resampler : resamplers)
        resampler.reset();
}

void R8bResamplingAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.numSamples <= 0)
        return;

    const int channels = channelCount();
    if (source == nullptr || resamplers[0] == nullptr || resamplers[1] == nullptr)
    {
        ferrin::log::error ("Resampling source used without a source or a converter");
        info.clearActiveBufferRegion();
        return;
    }

    // Pulls only while the queue holds less than the request. A pull sized to what one request
    // needs falls a few samples short of it (the converter's rounding and start-up delay): counting
    // only what this call produced then pulled a second time on nearly every call, converting twice
    // the audio and growing the queue by a block per call (reallocated and copied each time).
    const auto wanted = static_cast<size_t> (info.numSamples);
    while (pending[0].size() - pendingStart < wanted)
    {
        pullBuffer.setSize (channels, inputBlockSize, false, false, true);
        pullBuffer.clear();
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&pullBuffer, 0, inputBlockSize));

        pullDoubles.resize (static_cast<size_t> (inputBlockSize));
        for (int c = 0; c < channels; ++c)
        {
            const float* in = pullBuffer.getReadPointer (c);
            for (int i = 0; i < inputBlockSize; ++i)
                pullDoubles[static_cast<size_t> (i)] = in[i];

            const double* out = nullptr;
            const int returned = resamplers[static_cast<size_t> (c)]->process (pullDoubles.data(), inputBlockSize, out);
            auto& queue = pending[static_cast<size_t> (c)];
            queue.insert (queue.end(), out, out + returned);
        }
    }

    const int writable = juce::jmin (channels, info.buffer->getNumChannels());
    for (int c = 0; c < writable; ++c)
    {
        const double* from = pending[static_cast<size_t> (c)].data() + pendingStart;
        float* to = info.buffer->getWritePointer (c, info.startSample);
        for (int i = 0; i < info.numSamples; ++i)
            to[i] = static_cast<float> (from[i]);
    }

    // Drop delivered samples lazily: moving the queue only once the consumed part dominates.
    pendingStart += static_cast<size_t> (info.numSamples);
    if (pendingStart * 2 >= pending[0].size())
    {
        for (int c = 0; c < channels; ++c)
        {
            auto& queue = pending[static_cast<size_t> (c)];
            queue.erase (queue.begin(), queue.begin() + static_cast<long> (pendingStart));
        }
        pendingStart = 0;
    }
}
} // namespace norvane::midi_rpc
