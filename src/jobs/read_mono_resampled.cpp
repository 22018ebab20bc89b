#include "jobs/read_mono_resampled.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int readBlockFrames = 32768;

// The first `frames` frames, every channel added and scaled by 1 / channels; read in blocks so
// that only one block of every channel is held beside the result.
bool readMixedToMono (juce::AudioFormatReader& reader, juce::int64 frames, std::vector<float>& mixed)
{
    const auto channels = static_cast<int> (reader.numChannels);
    const auto scale = 1.0f / static_cast<float> (channels);
    juce::AudioBuffer<float> block (channels, readBlockFrames);
    mixed.assign (static_cast<size_t> (frames), 0.0f);

    for (juce::int64 start = 0; start < frames; start += readBlockFrames)
    {
        const auto count = static_cast<int> (juce::jmin<juce::int64> (readBlockFrames, frames - start));
        if (! reader.read (&block, 0, count, start, true, true))
            return false;
        auto* out = mixed.data() + start;
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* in = block.getReadPointer (ch);
            for (int i = 0; i < count; ++i)
                out[i] += in[i];
        }
        for (int i = 0; i < count; ++i)
            out[i] *= scale;
    }
    return true;
}
} // namespace

std::vector<float> readMonoResampled (juce::AudioFormatReader& reader, double targetRate, double maxSeconds)
{
    const double rate = reader.sampleRate;
    const auto length = reader.lengthInSamples;
    if (! (rate > 0.0) || length < 1 || reader.numChannels < 1 || ! (targetRate > 0.0))
        return {};

    const auto outputLength = static_cast<juce::int64> (std::floor (juce::jmin (maxSeconds, static_cast<double> (length) / rate) * targetRate + 0.5));
    if (outputLength <= 0)
        return {};

    const double speedRatio = rate / targetRate;
    const auto inputLength = juce::jmin (length, static_cast<juce::int64> (std::ceil (static_cast<double> (outputLength) * speedRatio)));
    if (inputLength < 1 || outputLength > std::numeric_limits<int>::max() || inputLength > std::numeric_limits<int>::max())
        return {};

    std::vector<float> mixed;
    if (! readMixedToMono (reader, inputLength, mixed))
        return {};

    if (std::abs (speedRatio - 1.0) < 0.00001)
    {
        // A rate a hair below the target reads a sample or two fewer than it gives: those are silence.
        mixed.resize (static_cast<size_t> (outputLength), 0.0f);
        return mixed;
    }

    std::vector<float> resampled (static_cast<size_t> (outputLength));
    juce::LagrangeInterpolator interpolator;
    interpolator.reset();
    // Told how many input samples there are, it feeds zeros past them instead of reading on.
    interpolator.process (speedRatio, mixed.data(), resampled.data(), static_cast<int> (outputLength), static_cast<int> (inputLength), 0);
    return resampled;
}
