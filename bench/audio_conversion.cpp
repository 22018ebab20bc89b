// A 60-second 44.1 kHz stereo WAV converted to the device format (48 kHz, 16-bit big-endian),
// beside the sox command converting the same file to 48 kHz 16-bit at high quality; and the
// longest wait for a cancel to be looked at when converting at the highest rate taken.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "device_api/device_audio_conversion.h"
#include "testing/audio_fixtures.h"

namespace
{
struct SourceFile
{
    juce::File file = juce::File::createTempFile (".wav");
    juce::File soxOutput = juce::File::createTempFile (".wav");

    SourceFile()
    {
        const auto audio = ferrin::testing::makeAudio (2, 60 * 44100, [] (int channel, int frame) {
            const double t = frame / 44100.0;
            return static_cast<float> (0.4 * std::sin (2.0 * M_PI * (220.0 + 110.0 * channel) * t) + 0.2 * std::sin (2.0 * M_PI * 5003.0 * t * (1.0 + t / 60.0)));
        });
        ferrin::testing::writeWavFile (file, audio, 44100, 16);
    }

    ~SourceFile()
    {
        file.deleteFile();
        soxOutput.deleteFile();
    }
};

const SourceFile& sourceFile()
{
    static SourceFile source;
    return source;
}

void BM_ConvertWavToDeviceFormat (benchmark::State& state)
{
    const auto& source = sourceFile();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    size_t bytes = 0;
    for (auto _ : state)
    {
        juce::AudioFormatReaderSource reader (formats.createReaderFor (source.file), true);
        std::vector<uint8_t> out;
        norvane::midi_rpc::DeviceUploadPlan plan;
        bool abort = false;
        const auto result = norvane::midi_rpc::convertAudioFileForDevice (&reader, true, out, plan, abort, {});
        if (! result.ok)
            state.SkipWithError (result.error.toRawUTF8());
        bytes = out.size();
        benchmark::DoNotOptimize (out.data());
    }
    state.counters["output_bytes"] = static_cast<double> (bytes);
}

// A cancel is looked at after each block of device audio: at 768 kHz a block pulls 16 blocks of
// the file. The counter is the longest wait between two looks, the start included.
void BM_LongestCancelWaitAt768kHz (benchmark::State& state)
{
    constexpr int rate = 768000;
    const auto audio = ferrin::testing::makeAudio (2, 6 * rate, [] (int channel, int frame) { return static_cast<float> (0.4 * std::sin (frame * (0.001 + 0.0005 * channel))); });
    const auto bytes = ferrin::testing::makeWavBytes (audio, rate, 16);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    double longest = 0.0;
    for (auto _ : state)
    {
        juce::AudioFormatReaderSource reader (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, false)), true);
        std::vector<uint8_t> out;
        norvane::midi_rpc::DeviceUploadPlan plan;
        bool abort = false;
        auto last = std::chrono::steady_clock::now();
        const auto result = norvane::midi_rpc::convertAudioFileForDevice (&reader, true, out, plan, abort, [&] (const norvane::midi_rpc::ProgressInfo&, bool&) {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max (longest, std::chrono::duration<double, std::milli> (now - last).count());
            last = now;
        });
        if (! result.ok)
            state.SkipWithError (result.error.toRawUTF8());
    }
    state.counters["longest_wait_ms"] = longest;
}

void BM_SoxHighQuality (benchmark::State& state)
{
    const auto& source = sourceFile();
    const auto command = "sox " + source.file.getFullPathName().quoted() + " -b 16 " + source.soxOutput.getFullPathName().quoted() + " rate -h 48000";
    for (auto _ : state)
    {
        if (std::system (command.toRawUTF8()) != 0)
        {
            state.SkipWithError ("sox failed or is missing");
            break;
        }
    }
}
} // namespace

BENCHMARK (BM_ConvertWavToDeviceFormat)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
BENCHMARK (BM_SoxHighQuality)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
BENCHMARK (BM_LongestCancelWaitAt768kHz)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
