#include <cmath>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "device_api/r8b_resampling_audio_source.h"
#include "testing/audio_fixtures.h"
#include "testing/log_capture.h"

using ferrin::testing::makeAudio;
using ferrin::testing::makeWavReader;
using norvane::midi_rpc::R8bResamplingAudioSource;

namespace
{
// Pulls `frames` output frames in requests of the given sizes (cycled).
juce::AudioBuffer<float> pull (R8bResamplingAudioSource& resampler, int channels, int frames, std::vector<int> requests = { 131072 })
{
    juce::AudioBuffer<float> out (channels, frames);
    out.clear();
    int done = 0;
    for (size_t i = 0; done < frames; ++i)
    {
        const int n = std::min (requests[i % requests.size()], frames - done);
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, done, n));
        done += n;
    }
    return out;
}

juce::AudioBuffer<float> convert (const juce::AudioBuffer<float>& in, double from, double to, int outFrames, std::vector<int> requests = { 131072 })
{
    juce::AudioFormatReaderSource source (makeWavReader (in, from).release(), true);
    R8bResamplingAudioSource resampler (&source, from);
    resampler.prepareToPlay (131072, to);
    return pull (resampler, in.getNumChannels(), outFrames, requests);
}

float peakDb (const float* samples, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return 20.0f * std::log10 (std::max (peak, 1e-30f));
}

// The most memory this process has held at once.
long peakResidentBytes()
{
    struct rusage usage
    {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

double rmsAmplitude (const float* samples, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += double (samples[i]) * samples[i];
    return std::sqrt (2.0 * sum / (to - from));
}
} // namespace

TEST (R8bResamplingAudioSource, ImpulseComesOutWhereItWentIn)
{
    const struct
    {
        double from;
        int at;
    } cases[] = { { 44100, 1000 }, { 44100, 150000 }, { 96000, 70001 }, { 46999, 5 }, { 22050, 30000 }, { 192000, 200000 } };
    for (const auto& c : cases)
    {
        const int inFrames = c.at + 20000;
        const auto in = makeAudio (1, inFrames, [&] (int, int f) { return f == c.at ? 1.0f : 0.0f; });
        const int outFrames = static_cast<int> (std::ceil (inFrames * 48000.0 / c.from));
        const auto out = convert (in, c.from, 48000, outFrames);

        int peak = 0;
        for (int i = 0; i < outFrames; ++i)
            if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, peak)))
                peak = i;
        const double expected = c.at * 48000.0 / c.from;
        EXPECT_LE (std::abs (peak - expected), 1.0) << c.from << " Hz, impulse at " << c.at;
    }
}

TEST (R8bResamplingAudioSource, RemovesA26kHzToneWhenHalvingTheRate)
{
    const double from = 96000;
    const auto in = makeAudio (1, 4 * 96000, [&] (int, int f) { return static_cast<float> (std::sin (2.0 * M_PI * 26000.0 * f / from)); });
    const auto out = convert (in, from, 48000, 4 * 48000);
    // Away from the tone's abrupt start and end, whose spectrum reaches into the passband.
    EXPECT_LT (peakDb (out.getReadPointer (0), 48000, 3 * 48000), -150.0f);
}

TEST (R8bResamplingAudioSource, KeepsA20kHzToneAt44100Within0Point1Db)
{
    const double from = 44100;
    const float amplitude = 0.5f;
    const auto in = makeAudio (2, 4 * 44100, [&] (int c, int f) {
        return (c == 0 ? amplitude : amplitude / 2) * static_cast<float> (std::sin (2.0 * M_PI * 20000.0 * f / from));
    });
    const auto out = convert (in, from, 48000, 4 * 48000);
    for (int c = 0; c < 2; ++c)
    {
        const double measured = rmsAmplitude (out.getReadPointer (c), 48000, 3 * 48000);
        const double db = 20.0 * std::log10 (measured / (c == 0 ? amplitude : amplitude / 2));
        EXPECT_LT (std::abs (db), 0.1) << "channel " << c << ": " << db << " dB";
    }
}

TEST (R8bResamplingAudioSource, DeliversTheSameStreamWhateverTheRequestSizes)
{
    const auto in = makeAudio (2, 300000, [] (int c, int f) { return static_cast<float> (std::sin (f * (0.01 + 0.003 * c))) * 0.7f; });
    const int outFrames = static_cast<int> (std::ceil (300000 * 48000.0 / 44100));
    const auto whole = convert (in, 44100, 48000, outFrames, { outFrames });
    const auto pieces = convert (in, 44100, 48000, outFrames, { 1, 4096, 131072, 7, 50000, 0 });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < outFrames; ++i)
            ASSERT_EQ (whole.getSample (c, i), pieces.getSample (c, i)) << "channel " << c << " frame " << i;
}

TEST (R8bResamplingAudioSource, ConvertsAtMostTwoChannelsAndLeavesOthersAlone)
{
    const struct
    {
        int readerChannels;
        int bufferChannels;
        int converted;
    } cases[] = { { 1, 3, 1 }, { 6, 3, 2 }, { 2, 1, 1 } };
    for (const auto& c : cases)
    {
        const auto in = makeAudio (c.readerChannels, 20000, [] (int ch, int) { return 0.1f * float (ch + 1); });
        juce::AudioFormatReaderSource source (makeWavReader (in, 96000).release(), true);
        R8bResamplingAudioSource resampler (&source, 96000);
        resampler.prepareToPlay (4096, 48000);

        juce::AudioBuffer<float> out (c.bufferChannels, 10000);
        for (int ch = 0; ch < c.bufferChannels; ++ch)
            juce::FloatVectorOperations::fill (out.getWritePointer (ch), 0.25f, 10000);
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 10000));

        for (int ch = 0; ch < c.bufferChannels; ++ch)
        {
            if (ch < c.converted)
                EXPECT_NEAR (out.getSample (ch, 5000), 0.1f * float (ch + 1), 1e-4f) << c.readerChannels << " reader channels, channel " << ch;
            else
                EXPECT_EQ (out.getMagnitude (ch, 0, 10000), 0.25f) << c.readerChannels << " reader channels, channel " << ch << " touched";
        }
    }
}

TEST (R8bResamplingAudioSource, RequestOfZeroFramesPullsNothing)
{
    const auto in = makeAudio (1, 1000, [] (int, int) { return 0.5f; });
    juce::AudioFormatReaderSource source (makeWavReader (in, 44100).release(), true);
    R8bResamplingAudioSource resampler (&source, 44100);
    resampler.prepareToPlay (512, 48000);
    juce::AudioBuffer<float> out (1, 16);
    out.clear();
    resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 0));
    EXPECT_EQ (source.getNextReadPosition(), 0);
    EXPECT_TRUE (out.hasBeenCleared());
}

TEST (R8bResamplingAudioSource, UnusableRatesGiveSilenceInsteadOfHanging)
{
    ferrin::testing::ScopedLogCapture log;
    const auto in = makeAudio (1, 1000, [] (int, int) { return 0.5f; });
    for (const double rate : { 0.0, -44100.0 })
    {
        juce::AudioFormatReaderSource source (makeWavReader (in, 44100).release(), true);
        R8bResamplingAudioSource resampler (&source, rate);
        resampler.prepareToPlay (512, 48000);
        juce::AudioBuffer<float> out (1, 100);
        juce::FloatVectorOperations::fill (out.getWritePointer (0), 0.25f, 100);
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 100));
        EXPECT_EQ (out.getMagnitude (0, 100), 0.0f) << rate;
    }
    EXPECT_TRUE (log.contains (spdlog::level::err, "Resampling source used without a source or a converter"));
}

// A file may declare any rate; one of 100 Hz is upsampled 480 times. Pulling a whole block of such
// a source at once made 480 blocks of output in one go (half a gigabyte, gigabytes for lower rates):
// it is pulled by what one output block needs.
TEST (R8bResamplingAudioSource, ATinyDeclaredRateIsUpsampledBlockByBlock)
{
    const auto in = makeAudio (1, 64, [] (int, int) { return 0.5f; });
    const int frames = 64 * 480;
    const auto peakBefore = peakResidentBytes();
    const auto out = convert (in, 100.0, 48000.0, frames, { 131072 });
    EXPECT_LT (peakResidentBytes() - peakBefore, 384L << 20); // 1.5 GB without the fix; sanitizers keep freed memory a while
    ASSERT_EQ (out.getNumSamples(), frames);
    // The steady middle of a constant input comes out at its level.
    EXPECT_NEAR (out.getSample (0, frames / 2), 0.5f, 0.05f);
}

// A pull sized to what one request needs falls a few samples short of it; counting only what the
// call itself produced then pulled twice per request, converting twice the audio and growing the
// queue by a block per request (three times slower than sox). What is queued serves first, so the
// source is read ahead of what was delivered by a few pulls at most, however long the run.
TEST (R8bResamplingAudioSource, ReadsAheadOfWhatItDeliversByAFewPullsAtMost)
{
    const struct
    {
        double from;
        int request;
    } cases[] = { { 44100, 131072 }, { 96000, 131072 }, { 22050, 4096 }, { 1000, 131072 }, { 768000, 131072 } };
    for (const auto& c : cases)
    {
        const auto in = makeAudio (1, static_cast<int> (c.from * 4), [] (int, int f) { return 0.1f * std::sin (f * 0.01f); });
        juce::AudioFormatReaderSource source (makeWavReader (in, c.from).release(), true);
        R8bResamplingAudioSource resampler (&source, c.from);
        resampler.prepareToPlay (131072, 48000);
        const auto pull = std::min (131072.0, std::ceil (131072.0 * c.from / 48000.0));
        juce::AudioBuffer<float> out (1, c.request);
        double aheadOnceStarted = 0.0;
        for (int requests = 1; requests <= 12; ++requests)
        {
            resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, c.request));
            const auto needed = std::ceil (requests * c.request * c.from / 48000.0);
            const auto ahead = static_cast<double> (source.getNextReadPosition()) - needed;
            // The converter's start-up delay takes a few pulls when it upsamples 48 times.
            EXPECT_LE (ahead, 4 * pull) << c.from << " Hz, after " << requests << " requests";
            if (requests == 4)
                aheadOnceStarted = ahead;
        }
        const auto needed = std::ceil (12 * c.request * c.from / 48000.0);
        EXPECT_LE (static_cast<double> (source.getNextReadPosition()) - needed, aheadOnceStarted + pull) << c.from << " Hz: reads further ahead as it runs";
    }
}
