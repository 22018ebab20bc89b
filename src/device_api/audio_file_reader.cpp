#include "device_api/audio_file_reader.h"

#include <cstring>
#include <optional>

namespace
{
// Enough for any real file's metadata; a file of more chunks than this is looked at no further.
constexpr int mostChunksLookedAt = 100000;

bool hasTag (const char* bytes, const char* tag)
{
    return std::memcmp (bytes, tag, 4) == 0;
}

// What a walk over a RIFF file's chunks finds: whether those other than the audio data fit, and
// where the audio data starts (the last "data" chunk within the size the RIFF header declares, the
// one JUCE's reader takes), or -1.
struct RiffChunkWalk
{
    bool fits = true;
    int64_t audioStart = -1;
};

RiffChunkWalk walkRiffChunks (juce::InputStream& stream)
{
    RiffChunkWalk walk;
    const auto total = stream.getTotalLength();
    char header[12] {};
    const bool isRiff = stream.setPosition (0) && stream.read (header, 12) == 12 && (hasTag (header, "RIFF") || hasTag (header, "RF64"))
        && hasTag (header + 8, "WAVE");
    // An RF64 file gives its sizes in a chunk of their own; JUCE's reader reads one to the end.
    const auto riffEnd = hasTag (header, "RIFF") ? 8 + static_cast<int64_t> (juce::ByteOrder::littleEndianInt (header + 4)) : total;
    for (int64_t position = 12, chunks = 0; isRiff && walk.fits && chunks < mostChunksLookedAt && position + 8 <= total; ++chunks)
    {
        char chunkHeader[8] {};
        if (! stream.setPosition (position) || stream.read (chunkHeader, 8) != 8)
            break;
        const auto length = static_cast<int64_t> (juce::ByteOrder::littleEndianInt (chunkHeader + 4));
        const auto end = position + 8 + length;
        // The audio data may be cut short (a recording that ended early, or a streaming recorder's
        // header never patched): only what is there is read.
        if (hasTag (chunkHeader, "data"))
        {
            if (position < riffEnd)
                walk.audioStart = position + 8;
            if (end > total)
                break;
        }
        else if (end > total)
            walk.fits = false;
        position = end + (length & 1);
    }
    stream.setPosition (0);
    return walk;
}

// Where the sound data of an AIFF file starts (its last "SSND" chunk, as JUCE's reader takes it),
// or -1; reads from the stream's start and leaves it there.
int64_t aiffSoundDataStart (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char header[12] {};
    const bool isAiff = stream.setPosition (0) && stream.read (header, 12) == 12 && hasTag (header, "FORM")
        && (hasTag (header + 8, "AIFF") || hasTag (header + 8, "AIFC"));
    int64_t start = -1;
    for (int64_t position = 12, chunks = 0; isAiff && chunks < mostChunksLookedAt && position + 8 <= total; ++chunks)
    {
        char chunkHeader[16] {};
        if (! stream.setPosition (position) || stream.read (chunkHeader, 16) < 8)
            break;
        const auto length = static_cast<int64_t> (juce::ByteOrder::bigEndianInt (chunkHeader + 4));
        if (hasTag (chunkHeader, "SSND"))
            start = position + 16 + static_cast<int32_t> (juce::ByteOrder::bigEndianInt (chunkHeader + 8));
        // Aligned to an even address, as JUCE's reader moves on.
        const auto end = position + 8 + length;
        position = end + (end & 1);
    }
    stream.setPosition (0);
    return start;
}

// JUCE's WAV and AIFF readers take the length their headers declare and read silence past the end
// of the file: a recorder that stopped without patching its header leaves 0xFFFFFFFF there, and a
// second of audio became hours. The length is cut to the whole frames the file holds.
void limitToTheFramesHeld (juce::AudioFormatReader& reader, int64_t audioStart, int64_t total)
{
    const bool pcm = reader.getFormatName() == juce::WavAudioFormat().getFormatName() || reader.getFormatName() == juce::AiffAudioFormat().getFormatName();
    const auto bytesPerFrame = static_cast<int64_t> (reader.numChannels) * static_cast<int64_t> (reader.bitsPerSample) / 8;
    if (! pcm || audioStart < 0 || bytesPerFrame <= 0)
        return;
    const auto held = juce::jmax<int64_t> (0, total - audioStart) / bytesPerFrame;
    reader.lengthInSamples = juce::jlimit<juce::int64> (0, held, reader.lengthInSamples);
}

// Empty for a damaged RIFF file (see riffChunksFitTheirStream); otherwise where the audio data of
// a RIFF or AIFF stream starts, or -1 for other formats. The stream is left at its start.
std::optional<int64_t> audioStartUnlessDamaged (juce::InputStream& stream)
{
    const auto riff = walkRiffChunks (stream);
    if (! riff.fits)
        return std::nullopt;
    return riff.audioStart >= 0 ? riff.audioStart : aiffSoundDataStart (stream);
}

std::unique_ptr<juce::AudioFormatReader> readHeldFrames (juce::AudioFormatReader* created, int64_t audioStart, int64_t total)
{
    std::unique_ptr<juce::AudioFormatReader> reader (created);
    if (reader != nullptr)
        limitToTheFramesHeld (*reader, audioStart, total);
    return reader;
}
} // namespace

bool riffChunksFitTheirStream (juce::InputStream& stream)
{
    return walkRiffChunks (stream).fits;
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream)
{
    const auto start = stream != nullptr ? audioStartUnlessDamaged (*stream) : std::nullopt;
    if (! start.has_value())
        return nullptr;
    const auto total = stream->getTotalLength();
    return readHeldFrames (formats.createReaderFor (std::move (stream)), *start, total);
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream)
{
    const auto start = stream != nullptr ? audioStartUnlessDamaged (*stream) : std::nullopt;
    if (! start.has_value())
        return nullptr;
    const auto total = stream->getTotalLength();
    // The format deletes the stream itself when it cannot read it.
    return readHeldFrames (format.createReaderFor (stream.release(), true), *start, total);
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
        const auto start = audioStartUnlessDamaged (*stream);
        if (! start.has_value())
            return nullptr;
        const auto total = stream->getTotalLength();
        if (auto reader = readHeldFrames (format->createReaderFor (stream.release(), true), *start, total))
            return reader;
    }
    return nullptr;
}
