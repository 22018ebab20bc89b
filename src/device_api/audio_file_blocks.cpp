/*
 * Reads audio in bounded blocks and makes the one-channel writers that such blocks can go to.
 * forEachAudioBlock checks the declared length and channel count, then refills one buffer for its
 * callback until the end, a stop or a failed read. createMonoWriter applies the rate limits that
 * whyRateCannotBeWritten puts into words.
 */
#include "device_api/audio_file_blocks.h"

#include <cmath>
#include <limits>

#include "base/log.h"

namespace norvane::midi_rpc
{
BlocksRead forEachAudioBlock (juce::AudioFormatReader& reader, const std::function<void (const juce::AudioBuffer<float>&, int)>& use,
                              const ShouldStop& shouldStop)
{
    const int64_t length = reader.lengthInSamples;
    const int channels = static_cast<int> (reader.numChannels);
    if (length < 0 || length > std::numeric_limits<int>::max() || channels < 1)
    {
        ferrin::log::error ("Audio file declares {} frames of {} channels, which cannot be read", length, channels);
        return BlocksRead::failed;
    }

    // The channels share 262,144 samples, about a megabyte of floats: stereo gets 131,072 frames a
    // block. The floor of 16 counts only above 16,384 channels.
    const int blockFrames = juce::jmax (16, (1 << 18) / channels);
    juce::AudioBuffer<float> block (channels, blockFrames);
    for (int64_t position = 0; position < length; position += blockFrames)
    {
        if (shouldStop && shouldStop())
            return BlocksRead::stopped;
        // The last block may be shorter while the buffer keeps its size, so `use` must go by
        // `frames`: 300,000 stereo frames end with a block of 37,856.
        const int frames = static_cast<int> (juce::jmin<int64_t> (blockFrames, length - position));
        if (! reader.read (&block, 0, frames, position, true, true))
            return BlocksRead::failed;
        use (block, frames);
    }
    return BlocksRead::whole;
}

juce::String whyRateCannotBeWritten (double sampleRate)
{
    // NaN fails both comparisons and is refused as well.
    if (sampleRate >= lowestWrittenRate && sampleRate <= highestWrittenRate)
        return {};
    const auto hertz = std::isfinite (sampleRate) && std::abs (sampleRate) < 1.0e15 ? juce::String (static_cast<juce::int64> (std::llround (sampleRate)))
                                                                                    : juce::String (sampleRate);
    return "its sample rate of " + hertz + " Hz is outside " + juce::String (static_cast<int> (lowestWrittenRate)) + " to "
        + juce::String (static_cast<int> (highestWrittenRate)) + " Hz";
}

std::unique_ptr<juce::AudioFormatWriter> createMonoWriter (juce::AudioFormat& format, const juce::AudioFormatReader& reader, const juce::File& target)
{
    if (whyRateCannotBeWritten (reader.sampleRate).isNotEmpty())
        return nullptr;
    // FileOutputStream appends to an existing file, so `target` must be new or empty.
    auto stream = std::make_unique<juce::FileOutputStream> (target, 16384);
    if (stream->failedToOpen())
        return nullptr;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), reader.sampleRate, 1, static_cast<int> (reader.bitsPerSample), {}, 10));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}
} // namespace norvane::midi_rpc
