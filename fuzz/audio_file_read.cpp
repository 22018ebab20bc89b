// Arbitrary bytes as an audio file of the computer, or a sample inside a backup, as the program reads
// them: the check of a WAV's chunks, JUCE's readers (WAV, AIFF, FLAC, Ogg Vorbis, MP3), then what
// the program makes of the rate, length, channels and loop points they declare: the slot preview's
// resampled mono start, the conversion to the device's sample format, and the check of a local file
// against a device sample's hash and size, which converts it at its own rate, whatever that is.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "device_api/audio_file_reader.h"
#include "device_api/device_audio_conversion.h"
#include "device_api/device_sample_format.h"
#include "device_api/streaming_file_hash.h"
#include "jobs/read_mono_resampled.h"

namespace
{
juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager* manager = [] {
        auto* m = new juce::AudioFormatManager();
        m->registerBasicFormats();
        return m;
    }();
    return *manager;
}

// Conversions of long samples are stopped after their first block: reading the silence a header
// promises proves nothing more and takes time.
constexpr int fullyConvertedFrames = 1 << 16;
constexpr double previewSeconds = 0.25;

// The input as a file under the extension of the format that read it (files are opened by their
// names' extensions), removed when done with.
std::unique_ptr<juce::TemporaryFile> inputAsFile (const uint8_t* data, size_t size, const juce::AudioFormatReader& reader)
{
    for (auto* format : formats())
        if (format->getFormatName() == reader.getFormatName())
        {
            auto file = std::make_unique<juce::TemporaryFile> (format->getFileExtensions()[0]);
            return file->getFile().replaceWithData (data, size) ? std::move (file) : nullptr;
        }
    return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto reader = createAudioFileReader (formats(), std::make_unique<juce::MemoryInputStream> (data, size, false));
    if (reader == nullptr)
        return 0;

    // The preview: exactly the promised number of samples, or none.
    const auto mono = readMonoResampled (*reader, 48000.0, previewSeconds);
    if (! mono.empty())
    {
        const auto expected = std::floor (juce::jmin (previewSeconds, (double) reader->lengthInSamples / reader->sampleRate) * 48000.0 + 0.5);
        if ((double) mono.size() != expected)
            __builtin_trap();
    }

    // The device's format: a header and exactly the planned frames, never more than a device holds.
    juce::AudioFormatReaderSource source (reader.get(), false);
    std::vector<uint8_t> out;
    norvane::midi_rpc::DeviceUploadPlan plan;
    bool abort = false;
    int pulls = 0;
    const auto stereoSupported = size % 2 == 0;
    const auto result = norvane::midi_rpc::convertAudioFileForDevice (&source, stereoSupported, out, plan, abort,
                                                                      [&] (const norvane::midi_rpc::ProgressInfo&, bool& stop) {
                                                                          stop = plan.numSamples > fullyConvertedFrames && ++pulls > 1;
                                                                      });
    if (out.size() > norvane::midi_rpc::deviceSampleHeaderSize + static_cast<size_t> (norvane::midi_rpc::maxDeviceSampleDataBytes))
        __builtin_trap();
    if (result.ok)
    {
        const auto channels = (stereoSupported && reader->numChannels > 1) ? 2u : 1u;
        if (out.size() != norvane::midi_rpc::deviceSampleHeaderSize + static_cast<size_t> (plan.numSamples) * channels * 2u)
            __builtin_trap();
    }

    // A local file compared with a device sample: converted whole at the rate it declares, unchanged,
    // it matches the hash and size of that conversion of the same bytes. Only for few frames: the
    // silence a header promises beyond them proves nothing more.
    if (reader->lengthInSamples <= fullyConvertedFrames)
    {
        const auto file = inputAsFile (data, size, *reader);
        if (file == nullptr)
            return 0;
        const auto own = createAudioFileReader (formats(), std::make_unique<juce::MemoryInputStream> (data, size, false));
        if (own == nullptr)
            __builtin_trap();
        juce::AudioFormatReaderSource ownSource (own.get(), false);
        const auto loop = norvane::midi_rpc::readSampleLoop (own->metadataValues, own->lengthInSamples);
        std::vector<uint8_t> converted;
        bool neverAbort = false;
        const auto made = norvane::midi_rpc::readAudioSourceForDevice (&ownSource, converted, own->numChannels > 1, static_cast<int> (own->lengthInSamples),
                                                                       std::floor (own->sampleRate), static_cast<uint8_t> (loop.loopType), loop.loopStart,
                                                                       loop.loopEnd, neverAbort, [] (const norvane::midi_rpc::ProgressInfo&, bool&) {});
        norvane::midi_rpc::StreamingFileHash hash (converted);
        const auto hashValue = hash.getValue();
        const auto matches = norvane::midi_rpc::checkIfFileMatchesHashAndSize (formats(), file->getFile().getFullPathName(), hashValue, hash.getByteCount() - 16);
        if (matches != made.ok)
            __builtin_trap();
    }
    return 0;
}
