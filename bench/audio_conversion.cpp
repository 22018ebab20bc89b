// A 60-second 44.1 kHz stereo WAV converted to the device format (48 kHz, 16-bit big-endian),
// beside the sox command converting the same file to 48 kHz 16-bit at high quality.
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
