// The conversion of a sample slot upload (10 s of 44.1 kHz stereo read as 5 s of 48 kHz mono, then
// encoded) and the decoding of a full slot's block, on audio held in memory.
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

#include "jobs/read_mono_resampled.h"
#include "jobs/sample_block.h"
#include "testing/audio_fixtures.h"

namespace
{
// Makes the WAV bytes once per rate and keeps them for later runs. The returned reference stays
// valid when other rates are added, since a map does not move its elements.
const juce::MemoryBlock& tenSecondsOfStereo (double rate)
{
    static std::map<double, juce::MemoryBlock> files;
    auto& bytes = files[rate];
    if (bytes.isEmpty())
        bytes = ferrin::testing::makeWavBytes (ferrin::testing::makeAudio (2, static_cast<int> (rate * 10), [rate] (int c, int f) {
                                                   // Scaling by the rate keeps the pitch the same in
                                                   // every file: about 70 Hz on the first channel and
                                                   // twice that on the second.
                                                   return static_cast<float> (0.5 * std::sin (0.01 * f * (c + 1) * 44100.0 / rate));
                                               }),
                                               rate, 16);
    return bytes;
}

void BM_ReadMonoResampled (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto& bytes = tenSecondsOfStereo (rate);
    juce::WavAudioFormat wav;
    for (auto _ : state)
    {
        // A new reader for each pass, so opening the WAV is timed too. The reader owns the stream,
        // but the stream only refers to the cached bytes, which must outlive it.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        benchmark::DoNotOptimize (readMonoResampled (*reader, 48000.0, 5.0));
    }
    // Counts output samples, 5 s at 48,000 per second, so the source rates can be compared
    // directly.
    state.SetItemsProcessed (state.iterations() * 240000);
}

void BM_EncodeSampleBlock (benchmark::State& state)
{
    const std::vector<float> samples (240000, 0.25f);
    for (auto _ : state)
        benchmark::DoNotOptimize (encodeSampleBlock ("kick drum", samples));
    state.SetItemsProcessed (state.iterations() * 240000);
}

void BM_DecodeSampleBlock (benchmark::State& state)
{
    // Encoded once outside the loop, so that only decoding is timed.
    const auto block = encodeSampleBlock ("kick drum", std::vector<float> (240000, 0.25f));
    for (auto _ : state)
        benchmark::DoNotOptimize (decodeSampleBlock (block));
    state.SetItemsProcessed (state.iterations() * 240000);
}
} // namespace

BENCHMARK (BM_ReadMonoResampled)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EncodeSampleBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DecodeSampleBlock)->Unit (benchmark::kMicrosecond);
