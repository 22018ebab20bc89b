#include "device_api/audio_file_blocks.h"

#include <limits>

#include "base/log.h"

namespace norvane::midi_rpc
{
bool forEachAudioBlock (juce::AudioFormatReader& reader, const std::function<void (const juce::AudioBuffer<float>&, int)>& use)
{
    const int64_t length = reader.lengthInSamples;
    const int channels = static_cast<int> (reader.numChannels);
    if (length < 0 || length > std::numeric_limits<int>::max() || channels < 1)
    {
        ferrin::log::error ("Audio file declares {} frames of {} channels, which cannot be read", length, channels);
        return false;
    }

    const int blockFrames = juce::jmax (16, (1 << 18) / channels);
    juce::AudioBuffer<float> block (channels, blockFrames);
    for (int64_t position = 0; position < length; position += blockFrames)
    {
        const int frames = static_cast<int> (juce::jmin<int64_t> (blockFrames, length - position));
        if (! reader.read (&block, 0, frames, position, true, true))
            return false;
        use (block, frames);
    }
    return true;
}

std::unique_ptr<juce::AudioFormatWriter> createMonoWriter (juce::AudioFormat& format, const juce::AudioFormatReader& reader, const juce::File& target)
{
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
