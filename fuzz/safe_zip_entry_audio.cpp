// Arbitrary bytes as a backup archive whose entries a restore reads as it goes: each entry's
// inflating stream under an audio reader (which seeks about the header, then reads the audio),
// then the whole-entry check. What an entry gives never passes the length it declares, and the
// reader's reads stay within what it asked for. A short sample is then converted for the device as
// a restore sends it, at its own rate or resampled: exactly its planned frames, or a refusal.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "device_api/audio_file_reader.h"
#include "device_api/device_audio_conversion.h"
#include "device_api/device_sample_format.h"
#include "jobs/safe_zip.h"

namespace
{
juce::AudioFormatManager& entryFormats()
{
    static juce::AudioFormatManager* manager = [] {
        auto* m = new juce::AudioFormatManager();
        m->registerBasicFormats();
        return m;
    }();
    return *manager;
}

// Reading the silence that a header promises proves nothing more and takes time.
constexpr int readFrames = 1 << 14;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    norvane::juce_tools::SafeZipArchive archive (juce::MemoryBlock (data, size));
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> stream;
        if (archive.openEntryStream (i, stream).failed())
            continue;
        const auto declared = stream->getTotalLength();
        // Seeks back and forth, then reads past the end: nothing beyond the declared length.
        std::vector<char> bytes (64);
        stream->setPosition (declared / 2);
        stream->read (bytes.data(), 64);
        stream->setPosition (0);
        int64_t total = 0;
        for (int got; (got = stream->read (bytes.data(), 64)) > 0 && total <= declared;)
            total += got;
        if (total > declared || stream->getPosition() > declared)
            __builtin_trap();

        stream.reset();
        (void) archive.openEntryStream (i, stream); // a refused entry leaves no stream to read
        if (auto reader = createAudioFileReader (entryFormats(), std::move (stream)))
        {
            const auto frames = static_cast<int> (juce::jlimit<juce::int64> (0, readFrames, reader->lengthInSamples));
            const auto channels = static_cast<int> (juce::jlimit<unsigned> (1, 8, reader->numChannels));
            juce::AudioBuffer<float> buffer (channels, juce::jmax (1, frames));
            reader->read (&buffer, 0, frames, 0, true, channels > 1);
            if (reader->lengthInSamples <= readFrames)
            {
                juce::AudioFormatReaderSource source (reader.get(), false);
                std::vector<uint8_t> out;
                norvane::midi_rpc::DeviceUploadPlan plan;
                bool abort = false;
                const auto stereo = reader->numChannels > 1 && i % 2 == 0;
                const auto converted = norvane::midi_rpc::convertAudioFileForDevice (&source, stereo, out, plan, abort,
                                                                                     [] (const norvane::midi_rpc::ProgressInfo&, bool&) {});
                const auto expected = norvane::midi_rpc::deviceSampleHeaderSize + static_cast<size_t> (plan.numSamples) * (stereo ? 4u : 2u);
                if (converted.ok && out.size() != expected)
                    __builtin_trap();
            }
        }
        (void) archive.checkEntry (i); // any input: refused or not
    }
    return 0;
}
