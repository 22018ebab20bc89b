#include "device_api/audio_file_reader.h"

namespace
{
// Enough for any real file's metadata; a file of more chunks than this is looked at no further.
constexpr int mostChunksLookedAt = 100000;
} // namespace

bool riffChunksFitTheirStream (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char header[12] {};
    const bool isRiff = stream.setPosition (0) && stream.read (header, 12) == 12
        && (juce::String (header, 4) == "RIFF" || juce::String (header, 4) == "RF64") && juce::String (header + 8, 4) == "WAVE";
    bool fits = true;
    for (int64_t position = 12, chunks = 0; isRiff && fits && chunks < mostChunksLookedAt && position + 8 <= total; ++chunks)
    {
        char chunkHeader[8] {};
        if (! stream.setPosition (position) || stream.read (chunkHeader, 8) != 8)
            break;
        const auto length = static_cast<int64_t> (juce::ByteOrder::littleEndianInt (chunkHeader + 4));
        const auto end = position + 8 + length;
        // The audio data may be cut short (a recording that ended early); JUCE reads what is there.
        if (juce::String (chunkHeader, 4) == "data")
        {
            if (end > total)
                break;
        }
        else if (end > total)
            fits = false;
        position = end + (length & 1);
    }
    stream.setPosition (0);
    return fits;
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr || ! riffChunksFitTheirStream (*stream))
        return nullptr;
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::move (stream)));
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr || ! riffChunksFitTheirStream (*stream))
        return nullptr;
    // The format deletes the stream itself when it cannot read it.
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream.release(), true));
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    for (auto* format : formats)
    {
        if (! format->canHandleFile (file))
            continue;
        auto stream = file.createInputStream();
        if (stream == nullptr)
            continue;
        if (! riffChunksFitTheirStream (*stream))
            return nullptr;
        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return nullptr;
}
