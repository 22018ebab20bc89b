#include "device_api/sample_wav_file.h"

#include <bit>
#include <cstring>
#include <optional>

#include "base/file_write_failure.h"
#include "base/log.h"
#include "device_api/partial_file_beside.h"

namespace
{
// The header the framework's WAV writer gives a file of `dataBytes` of audio. Its layout is the same
// for any length below 4 GiB (the data chunk's header last) and only the two sizes differ, so the
// writer makes it for no frames and the sizes are put in: the audio needs no conversion through it.
// Nothing when the writer cannot be made, or the file would reach 4 GiB, which a RIFF header
// cannot describe.
std::optional<std::vector<uint8_t>> sampleWavHeader (int sampleRate, int channels, const juce::StringPairArray& metadata, size_t dataBytes)
{
    juce::MemoryBlock made;
    auto stream = std::make_unique<juce::MemoryOutputStream> (made, false);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned> (channels), 16, metadata, 0));
    if (writer == nullptr)
        return std::nullopt;
    stream.release(); // the writer owns it now
    writer.reset();   // ends the header and trims the block to it

    std::vector<uint8_t> header (static_cast<const uint8_t*> (made.getData()), static_cast<const uint8_t*> (made.getData()) + made.getSize());
    const auto size = header.size();
    if (size < 16 || std::memcmp (header.data(), "RIFF", 4) != 0 || std::memcmp (header.data() + size - 8, "data", 4) != 0
        || juce::ByteOrder::littleEndianInt (header.data() + size - 4) != 0)
    {
        jassertfalse;
        return std::nullopt;
    }
    if (dataBytes >= 0xFFFFFFFFu - size)
        return std::nullopt;

    const auto putSize = [&header] (size_t at, uint32_t value) {
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (value);
        std::memcpy (header.data() + at, &littleEndian, sizeof (littleEndian));
    };
    // The RIFF size counts everything after its own field, the audio included.
    putSize (4, static_cast<uint32_t> (juce::ByteOrder::littleEndianInt (header.data() + 4) + dataBytes));
    putSize (size - 4, static_cast<uint32_t> (dataBytes));
    return header;
}

// Appends the first `values` samples as 16-bit little-endian integers, as a WAV file holds them.
void appendLittleEndian (std::vector<uint8_t>& bytes, const std::vector<int16_t>& samples, size_t values)
{
    bytes.reserve (bytes.size() + values * sizeof (int16_t));
    if constexpr (std::endian::native == std::endian::little)
    {
        const auto* data = reinterpret_cast<const uint8_t*> (samples.data());
        bytes.insert (bytes.end(), data, data + values * sizeof (int16_t));
    }
    else
    {
        for (size_t i = 0; i < values; ++i)
        {
            const auto value = static_cast<uint16_t> (samples[i]);
            bytes.push_back (static_cast<uint8_t> (value));
            bytes.push_back (static_cast<uint8_t> (value >> 8));
        }
    }
}
} // namespace

namespace norvane::midi_rpc
{
juce::StringPairArray createSampleWavMetadata (int loopType, int loopStart, int loopEnd, int sampleRate)
{
    juce::StringPairArray metadata;
    metadata.set ("Manufacturer", "0");
    metadata.set ("Product", "0");
    // The sampler chunk counts the period in whole nanoseconds: 20833 at 48000 Hz.
    metadata.set ("SamplePeriod", juce::String (sampleRate > 0 ? 1000000000 / sampleRate : 0));
    metadata.set ("MidiUnityNote", "60");
    metadata.set ("MidiPitchFraction", "0");
    metadata.set ("SmpteFormat", "0");
    metadata.set ("SmpteOffset", "0");
    metadata.set ("NumSampleLoops", "1");
    metadata.set ("SamplerData", "0");
    metadata.set ("Loop0Identifier", "0");
    metadata.set ("Loop0Type", juce::String (loopType));
    metadata.set ("Loop0Start", juce::String (loopStart));
    metadata.set ("Loop0End", juce::String (loopEnd));
    metadata.set ("Loop0Fraction", "0");
    metadata.set ("Loop0PlayCount", "0");
    return metadata;
}

RpcCallResult writeSampleToTempWavFile (const juce::File& file,
                                        const std::vector<int16_t>& samples,
                                        bool stereo,
                                        int loopType,
                                        int loopStart,
                                        int loopEnd,
                                        int sampleRate,
                                        SampleFileLife life,
                                        std::vector<uint8_t>* fileBytes)
{
    const auto path = file.getFullPathName();
    if (sampleRate <= 0)
    {
        ferrin::log::error ("Invalid sample rate {} for sample at: {}", sampleRate, path);
        return { false, "Invalid sample rate" };
    }

    const auto metadata = createSampleWavMetadata (loopType, loopStart, loopEnd, sampleRate);

    const int channels = stereo ? 2 : 1;
    const size_t values = samples.size() / static_cast<size_t> (channels) * static_cast<size_t> (channels);
    const size_t dataBytes = values * sizeof (int16_t);
    // A name too long, a read-only folder or too little room is told before anything is written.
    if (const auto blocked = whyFileCannotBeWritten (file, static_cast<juce::int64> (dataBytes)); blocked.isNotEmpty())
    {
        ferrin::log::error ("{}", blocked);
        return { false, blocked };
    }

    if (file.existsAsFile())
    {
        ferrin::log::debug ("{} already exists, deleting.", path);
        file.deleteFile();
    }

    if (const auto created = file.getParentDirectory().createDirectory(); created.failed())
    {
        const auto failure = whyFileNotWritten (file, created);
        ferrin::log::error ("{}", failure);
        return { false, failure };
    }

    // Written under a hidden name beside the file and moved into place only once whole: a full disk
    // leaves nothing under the sample's name, and the partial file goes with `partial`. Unbuffered:
    // the writes are whole blocks anyway, and a write that fails then keeps the file system's cause
    // (a buffered one failing as the stream closes would lose it).
    const auto partial = partialFileBeside (file);
    auto stream = std::make_unique<juce::FileOutputStream> (partial.getFile(), 0);
    if (stream->failedToOpen())
    {
        const auto failure = whyFileNotWritten (file, stream->getStatus());
        ferrin::log::error ("{}, free disk size: {}", failure, file.getBytesFreeOnVolume());
        return { false, failure };
    }

    auto bytes = sampleWavHeader (sampleRate, channels, metadata, dataBytes);
    if (! bytes)
    {
        ferrin::log::error ("Failed to create writer for sample {}", path);
        return { false, "Failed to create writer for sample: " + path };
    }
    // The audio is written from where it is unless the caller wants the file's bytes, or the values
    // need their bytes swapped.
    const bool wholeInMemory = fileBytes != nullptr || std::endian::native != std::endian::little;
    if (wholeInMemory)
        appendLittleEndian (*bytes, samples, values);

    // The stream's flush syncs the file to the disk. Without it the file is written as the stream
    // closes, and a byte lost there shows only in the file's size.
    // An empty sample has no data to hand over (its vector may hold no memory at all).
    bool written = writeContinuing (*stream, bytes->data(), bytes->size())
        && (wholeInMemory || dataBytes == 0 || writeContinuing (*stream, samples.data(), dataBytes));
    const auto fileSize = static_cast<juce::int64> (wholeInMemory ? bytes->size() : bytes->size() + dataBytes);
    if (life == SampleFileLife::kept)
        stream->flush();
    auto status = stream->getStatus();
    written = written && status.wasOk();
    stream.reset();
    if (written && partial.getFile().getSize() != fileSize)
        status = juce::Result::fail ("it came out " + juce::String (partial.getFile().getSize()) + " of " + juce::String (fileSize) + " bytes long");
    else if (written && ! partial.overwriteTargetFileWithTemporary())
        status = juce::Result::fail ("it could not be moved into place");
    if (status.failed() || ! written)
    {
        const auto failure = whyFileNotWritten (file, status);
        ferrin::log::error ("Could not write sample data: {}", failure);
        return { false, failure };
    }
    if (fileBytes != nullptr)
        *fileBytes = std::move (*bytes);
    return { true, {} };
}
} // namespace norvane::midi_rpc
