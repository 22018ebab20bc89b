#include <atomic>

#include <gtest/gtest.h>

#include "jobs/read_mono_resampled.h"

namespace
{
// Frames computed on the fly (channel c of frame f is `sample (c, f)`), recording the furthest
// frame any read reached.
class SyntheticReader : public juce::AudioFormatReader
{
public:
    SyntheticReader (double rate, juce::int64 frames, int channels, std::function<float (int, juce::int64)> s)
        : juce::AudioFormatReader (nullptr, "synthetic"), sample (std::move (s))
    {
        sampleRate = rate;
        lengthInSamples = frames;
        numChannels = static_cast<unsigned int> (channels);
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64 start, int count) override
    {
        furthestFrameRead = juce::jmax (furthestFrameRead, start + count);
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                for (int i = 0; i < count; ++i)
                {
                    const auto frame = start + i;
                    const float v = frame < lengthInSamples && c < static_cast<int> (numChannels) ? sample (c, frame) : 0.0f;
                    std::memcpy (dest[c] + startOffset + i, &v, sizeof (v));
                }
        return ! failReads;
    }

    std::function<float (int, juce::int64)> sample;
    juce::int64 furthestFrameRead = 0;
    bool failReads = false;
};
} // namespace

TEST (ReadMonoResampled, OutputLengthsOfTheExamples)
{
    struct Case
    {
        double rate;
        juce::int64 frames;
        int channels;
        size_t samples;
        juce::int64 framesRead;
    };
    const Case cases[] = {
        { 44100.0, 441000, 2, 240000, 220500 }, // 10 s of stereo: the first 5 s of frames become 5 s at 48 kHz
        { 48000.0, 1000, 1, 1000, 1000 },       // kept as it is
        { 96000.0, 96000, 1, 48000, 96000 },    // 1 s
        { 96000.0, 960000, 2, 240000, 480000 }, // 10 s, cut to 5
        { 44100.0, 11025, 1, 12000, 11025 },    // 0.25 s
        { 22050.0, 1, 1, 2, 1 },                // one frame: two samples at 48 kHz, read once
        { 8000.0, 3, 1, 18, 3 },
        { 48000.0, 240001, 1, 240000, 240000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.frames) + " frames");
        SyntheticReader reader (c.rate, c.frames, c.channels, [] (int, juce::int64 f) { return static_cast<float> (f % 100) / 100.0f; });
        const auto out = readMonoResampled (reader, 48000.0, 5.0);
        EXPECT_EQ (out.size(), c.samples);
        EXPECT_EQ (reader.furthestFrameRead, c.framesRead);
    }
}

TEST (ReadMonoResampled, ChannelsAreAveragedAndEqualRatesPassThrough)
{
    SyntheticReader reader (48000.0, 100000, 3, [] (int c, juce::int64 f) { return c == 0 ? 0.75f : (c == 1 ? -0.25f : static_cast<float> (f % 7) * 0.125f); });
    const auto out = readMonoResampled (reader, 48000.0, 5.0);
    ASSERT_EQ (out.size(), 100000u);
    for (size_t f = 0; f < out.size(); f += 997)
        EXPECT_FLOAT_EQ (out[f], (0.75f - 0.25f + static_cast<float> (f % 7) * 0.125f) * (1.0f / 3.0f)) << f;
}

TEST (ReadMonoResampled, ResamplingKeepsASlowSignal)
{
    // A 100 Hz sine at 44.1 kHz resampled to 48 kHz stays a 100 Hz sine of the same level.
    const auto sine = [] (double rate, double frame) { return std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * frame / rate); };
    SyntheticReader reader (44100.0, 44100, 2, [&] (int, juce::int64 f) { return static_cast<float> (sine (44100.0, static_cast<double> (f))); });
    const auto out = readMonoResampled (reader, 48000.0, 5.0);
    ASSERT_EQ (out.size(), 48000u);
    double worst = 0.0;
    for (size_t i = 100; i + 100 < out.size(); ++i)
        // The Lagrange interpolator delays its output by about two input samples.
        worst = juce::jmax (worst, std::abs (out[i] - sine (48000.0, static_cast<double> (i) - 2.0 * 48000.0 / 44100.0)));
    EXPECT_LT (worst, 0.02);
}

TEST (ReadMonoResampled, NothingFromReadersWithoutAudio)
{
    const auto constant = [] (int, juce::int64) { return 0.5f; };
    SyntheticReader noRate (0.0, 1000, 1, constant);
    SyntheticReader negativeRate (-48000.0, 1000, 1, constant);
    SyntheticReader noFrames (48000.0, 0, 1, constant);
    SyntheticReader noChannels (48000.0, 1000, 0, constant);
    SyntheticReader failing (48000.0, 1000, 1, constant);
    failing.failReads = true;
    for (auto* reader : { &noRate, &negativeRate, &noFrames, &noChannels, &failing })
        EXPECT_TRUE (readMonoResampled (*reader, 48000.0, 5.0).empty());
    // Half a sample at the target rate rounds to none.
    SyntheticReader tiny (1000000.0, 10, 1, constant);
    EXPECT_TRUE (readMonoResampled (tiny, 48000.0, 5.0).empty());
}
