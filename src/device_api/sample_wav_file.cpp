#include "device_api/sample_wav_file.h"

#include <algorithm>

#include "base/log.h"
#include "device_api/partial_file_beside.h"

namespace
{
// What became of the writes into a sample file.
struct SampleFileWrites
{
    bool failed = false;
    juce::int64 end = 0; // where the file ends when every byte arrived
};

// The file stream under a WAV writer, which owns its stream and rewrites the header as it goes:
// every write and flush, the last ones included, is noted in a record that outlives it. A short
// write leaves the stream's status as it was, so only the file's size against `end` tells it.
class NotedFileStream final : public juce::OutputStream
{
public:
    NotedFileStream (std::unique_ptr<juce::FileOutputStream> s, SampleFileWrites& r, bool syncs)
        : stream (std::move (s)), record (r), syncToDisk (syncs)
    {
    }
    ~NotedFileStream() override { flush(); }

    // The framework's flush syncs the file to the disk. Without it the buffer is written when the
    // stream closes, and a byte lost there shows in the file's size, which the caller checks.
    void flush() override
    {
        if (syncToDisk)
            stream->flush();
        note (true);
    }
    bool setPosition (juce::int64 position) override { return note (stream->setPosition (position)); }
    juce::int64 getPosition() override { return stream->getPosition(); }
    bool write (const void* data, size_t numBytes) override { return note (stream->write (data, numBytes)); }

private:
    bool note (bool succeeded)
    {
        record.failed = record.failed || ! succeeded || stream->getStatus().failed();
        record.end = std::max (record.end, stream->getPosition());
        return succeeded;
    }

    std::unique_ptr<juce::FileOutputStream> stream;
    SampleFileWrites& record;
    const bool syncToDisk;
};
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
                                        SampleFileLife life)
{
    const auto path = file.getFullPathName();
    if (sampleRate <= 0)
    {
        ferrin::log::error ("Invalid sample rate {} for sample at: {}", sampleRate, path);
        return { false, "Invalid sample rate" };
    }

    const auto metadata = createSampleWavMetadata (loopType, loopStart, loopEnd, sampleRate);

    if (! file.hasWriteAccess())
    {
        ferrin::log::error ("No access rights for temporary file at: {}", path);
        return { false, "No access rights for temporary file at: " + path };
    }

    if (file.existsAsFile())
    {
        ferrin::log::debug ("{} already exists, deleting.", path);
        file.deleteFile();
    }

    if (const auto created = file.getParentDirectory().createDirectory(); created.failed())
    {
        ferrin::log::error ("Could not create file:  {}", created.getErrorMessage());
        return { false, "Could not create file for sample at: " + path };
    }

    // Written under a hidden name beside the file and moved into place only once whole: a full disk
    // leaves nothing under the sample's name (the writer would rewrite the header of a cut-off file
    // so that it reads as a shorter, complete sample), and the partial file goes with `partial`.
    const auto partial = partialFileBeside (file);
    auto stream = std::make_unique<juce::FileOutputStream> (partial.getFile(), 16384);
    if (stream->failedToOpen())
    {
        const auto failure = stream->getStatus().getErrorMessage();
        ferrin::log::error ("Could not create output stream for sample at: {}, error: {}, free disk size: {}", path, failure, file.getBytesFreeOnVolume());
        return { false, "Could not create output stream for sample at: " + path + " with error: " + failure };
    }

    SampleFileWrites writes;
    auto checked = std::make_unique<NotedFileStream> (std::move (stream), writes, life == SampleFileLife::kept);
    const int channels = stereo ? 2 : 1;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (checked.get(), sampleRate, static_cast<unsigned> (channels), 16, metadata, 0));
    if (writer == nullptr)
    {
        ferrin::log::error ("Failed to create writer for sample {}", path);
        return { false, "Failed to create writer for sample: " + path };
    }
    checked.release(); // the writer owns it now

    // The writer takes 32-bit integers, left-justified; written in blocks rather than frame by frame.
    constexpr size_t blockFrames = 8192;
    const size_t frames = samples.size() / static_cast<size_t> (channels);
    std::vector<int> left (blockFrames), right (blockFrames);
    const int* channelPointers[] = { left.data(), stereo ? right.data() : nullptr, nullptr };
    bool written = true;
    for (size_t first = 0; first < frames && written; first += blockFrames)
    {
        const size_t count = std::min (blockFrames, frames - first);
        for (size_t f = 0; f < count; ++f)
        {
            const size_t at = (first + f) * static_cast<size_t> (channels);
            left[f] = static_cast<int> (static_cast<uint32_t> (static_cast<uint16_t> (samples[at])) << 16);
            if (stereo)
                right[f] = static_cast<int> (static_cast<uint32_t> (static_cast<uint16_t> (samples[at + 1])) << 16);
        }
        written = writer->write (channelPointers, static_cast<int> (count));
    }

    // Ends the header and closes the file: only now are the last bytes on disk, or known lost.
    writer.reset();
    const bool whole = written && ! writes.failed && partial.getFile().getSize() == writes.end;
    if (! whole || ! partial.overwriteTargetFileWithTemporary())
    {
        ferrin::log::error ("Could not write sample data to: {}", path);
        return { false, "Could not write sample data to: " + path };
    }
    return { true, {} };
}
} // namespace norvane::midi_rpc
