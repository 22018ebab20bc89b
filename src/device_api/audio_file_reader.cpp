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

// JUCE's WAV and AIFF readers copy a whole number of frames at a time through a buffer of 5,760
// bytes: a wider frame never moves them on (a job's read spun for ever, its cancel unheard), a
// frame of no bytes divides by zero, and widths they have no copy for read as silence. Taken are
// at most 256 channels of 8, 16, 24 or 32 bits: frames of at most 1,024 bytes.
constexpr uint32_t mostChannelsRead = 256;

// A WAV's frame as JUCE's reader takes it from the file's last "fmt " chunk.
struct WavFrameFormat
{
    uint32_t channels = 0, bits = 0;
    int64_t frameBytes = 0;
};

// What a walk over a RIFF file's chunks finds: whether those other than the audio data fit, and
// where the audio data starts (the last "data" chunk within the size the RIFF header declares, the
// one JUCE's reader takes), or -1, and the frame of the last "fmt " chunk within that size.
struct RiffChunkWalk
{
    bool fits = true;
    int64_t audioStart = -1;
    std::optional<WavFrameFormat> format;
};

// The frame of a "fmt " chunk body as JUCE's WAV reader takes it: a width of more than 64 bits
// per sample makes it take the frame's bytes from the byte rate and the width from those.
WavFrameFormat wavFrameFormatOf (const char* body)
{
    const auto channels = static_cast<uint32_t> (juce::ByteOrder::littleEndianShort (body + 2));
    const auto rate = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (body + 4));
    const auto bytesPerSecond = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (body + 8));
    auto bits = static_cast<uint32_t> (juce::ByteOrder::littleEndianShort (body + 14));
    if (bits > 64 && rate != 0)
    {
        const auto frameBytes = static_cast<int64_t> (bytesPerSecond) / rate;
        if (channels != 0)
            bits = 8u * static_cast<uint32_t> (frameBytes) / channels;
        return { channels, bits, frameBytes };
    }
    return { channels, bits, static_cast<int64_t> (channels * bits / 8) };
}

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
        if (hasTag (chunkHeader, "fmt ") && position < riffEnd)
        {
            // Read as JUCE reads it: whatever length the chunk declares.
            char body[16] {};
            stream.read (body, 16);
            walk.format = wavFrameFormatOf (body);
        }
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

// What a walk over an AIFF file's chunks finds: whether those other than the sound data fit (JUCE's
// reader allocates an instrument chunk at its declared length, and walks the markers and comments
// a chunk declares, reading each one past the end: a 2-KB file declaring 65,535 comments took
// seconds to open), and where the sound data starts (its last "SSND" chunk, as JUCE's reader takes
// it, which may be before the file), or -1 when it has none or is no AIFF.
struct AiffChunkWalk
{
    bool fits = true;
    int64_t soundStart = -1;
};

// The fewest bytes a marker (identifier, position, a counted text padded to an even length) or a
// comment (time stamp, marker, text length) takes.
constexpr int64_t leastAiffMarkerBytes = 8;
constexpr int64_t leastAiffCommentBytes = 8;

AiffChunkWalk walkAiffChunks (juce::InputStream& stream)
{
    AiffChunkWalk walk;
    const auto total = stream.getTotalLength();
    char header[12] {};
    const bool isAiff = stream.setPosition (0) && stream.read (header, 12) == 12 && hasTag (header, "FORM")
        && (hasTag (header + 8, "AIFF") || hasTag (header + 8, "AIFC"));
    for (int64_t position = 12, chunks = 0; isAiff && walk.fits && chunks < mostChunksLookedAt && position + 8 <= total; ++chunks)
    {
        char chunkHeader[16] {};
        if (! stream.setPosition (position) || stream.read (chunkHeader, 16) < 8)
            break;
        const auto length = static_cast<int64_t> (juce::ByteOrder::bigEndianInt (chunkHeader + 4));
        const auto end = position + 8 + length;
        if (hasTag (chunkHeader, "SSND"))
            walk.soundStart = position + 16 + static_cast<int32_t> (juce::ByteOrder::bigEndianInt (chunkHeader + 8));
        else if (end > total)
            walk.fits = false;
        else if (hasTag (chunkHeader, "MARK") || hasTag (chunkHeader, "COMT"))
        {
            const auto count = static_cast<int64_t> (juce::ByteOrder::bigEndianShort (chunkHeader + 8));
            const auto least = hasTag (chunkHeader, "MARK") ? leastAiffMarkerBytes : leastAiffCommentBytes;
            walk.fits = length >= 2 + count * least;
        }
        // Aligned to an even address, as JUCE's reader moves on.
        position = end + (end & 1);
    }
    stream.setPosition (0);
    return walk;
}

// The most frames per byte of its file that a compressed format's stream can give, with room to
// spare: a FLAC frame of at most 65,535 samples takes at least 8 bytes, an Ogg Vorbis packet of at
// most 4,096 at least one, an MP3 frame of 1,152 at least its 4-byte header. Their readers take the length a header declares (FLAC's stream information, Ogg's last
// granule, an MP3's frame count) and give silence past what the file holds: a 42-byte FLAC
// declaring twelve hours was summed for half a minute into megabytes of silence. 0 for formats
// whose length the walks above cut to what the file holds.
int64_t mostFramesPerByte (const juce::String& formatName)
{
    if (formatName == juce::FlacAudioFormat().getFormatName())
        return 8192;
    if (formatName == juce::OggVorbisAudioFormat().getFormatName())
        return 4096;
    if (formatName == juce::MP3AudioFormat().getFormatName())
        return 288;
    return 0;
}

// JUCE's WAV and AIFF readers take the length their headers declare and read silence past the end
// of the file: a recorder that stopped without patching its header leaves 0xFFFFFFFF there, and a
// second of audio became hours. The length is cut to the whole frames the file holds. JUCE's AIFF
// reader also takes a file without a sound data chunk and then reads from a position it never set
// (the header's bytes as sound, or others): such a file, or one whose sound would start before
// it, holds no audio.
void limitToTheFramesHeld (juce::AudioFormatReader& reader, int64_t audioStart, int64_t total)
{
    const bool aiff = reader.getFormatName() == juce::AiffAudioFormat().getFormatName();
    const bool pcm = aiff || reader.getFormatName() == juce::WavAudioFormat().getFormatName();
    const auto bytesPerFrame = static_cast<int64_t> (reader.numChannels) * static_cast<int64_t> (reader.bitsPerSample) / 8;
    if (aiff && audioStart < 0)
        reader.lengthInSamples = 0;
    if (! pcm || audioStart < 0 || bytesPerFrame <= 0)
        return;
    const auto held = juce::jmax<int64_t> (0, total - audioStart) / bytesPerFrame;
    reader.lengthInSamples = juce::jlimit<juce::int64> (0, held, reader.lengthInSamples);
}

// What the headers of a file that is not damaged give before JUCE reads it.
struct HeaderFacts
{
    int64_t audioStart = -1;
    std::optional<WavFrameFormat> wavFormat;
};

// Empty for a damaged RIFF or AIFF file (see riffChunksFitTheirStream and walkAiffChunks);
// otherwise where the audio data of a RIFF or AIFF stream starts (-1 for other formats) and a
// WAV's frame. The stream is left at its start.
std::optional<HeaderFacts> headerFactsUnlessDamaged (juce::InputStream& stream)
{
    const auto riff = walkRiffChunks (stream);
    if (! riff.fits)
        return std::nullopt;
    if (riff.audioStart >= 0)
        return HeaderFacts { riff.audioStart, riff.format };
    const auto aiff = walkAiffChunks (stream);
    if (! aiff.fits)
        return std::nullopt;
    return HeaderFacts { aiff.soundStart, riff.format };
}

// Empty when JUCE's reader can read the file's frames (see mostChannelsRead and
// mostFramesPerByte); otherwise why not.
juce::String whyFramesCannotBeRead (const juce::AudioFormatReader& reader, const std::optional<WavFrameFormat>& wavFormat, int64_t total)
{
    if (const auto perByte = mostFramesPerByte (reader.getFormatName()); perByte > 0 && reader.lengthInSamples / perByte > total)
        return "it declares " + juce::String (reader.lengthInSamples) + " frames, more than its " + juce::String (total) + " bytes can hold";
    const bool wav = reader.getFormatName() == juce::WavAudioFormat().getFormatName();
    if (! wav && reader.getFormatName() != juce::AiffAudioFormat().getFormatName())
        return {};
    const auto channels = reader.numChannels;
    const auto bits = reader.bitsPerSample;
    // The reader took another format chunk than the last one the walk saw: its frame is unknown.
    if (wav && (! wavFormat.has_value() || wavFormat->channels != channels || wavFormat->bits != bits))
        return "its format chunks contradict each other";
    if (channels > mostChannelsRead)
        return "it has " + juce::String (channels) + " channels, more than the " + juce::String (mostChannelsRead) + " that can be read";
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "its samples of " + juce::String (bits) + " bits are not 8, 16, 24 or 32 bits wide";
    if (wav && wavFormat->frameBytes != static_cast<int64_t> (channels * bits / 8))
        return "its frames of " + juce::String (wavFormat->frameBytes) + " bytes do not hold " + juce::String (channels) + " samples of " + juce::String (bits) + " bits";
    return {};
}

std::unique_ptr<juce::AudioFormatReader> readHeldFrames (juce::AudioFormatReader* created, const HeaderFacts& facts, int64_t total, juce::String& refusal)
{
    std::unique_ptr<juce::AudioFormatReader> reader (created);
    if (reader == nullptr)
        return nullptr;
    refusal = whyFramesCannotBeRead (*reader, facts.wavFormat, total);
    if (refusal.isNotEmpty())
        return nullptr;
    limitToTheFramesHeld (*reader, facts.audioStart, total);
    return reader;
}
} // namespace

bool riffChunksFitTheirStream (juce::InputStream& stream)
{
    return walkRiffChunks (stream).fits;
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream)
{
    const auto facts = stream != nullptr ? headerFactsUnlessDamaged (*stream) : std::nullopt;
    if (! facts.has_value())
        return nullptr;
    const auto total = stream->getTotalLength();
    juce::String refusal;
    return readHeldFrames (formats.createReaderFor (std::move (stream)), *facts, total, refusal);
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream)
{
    const auto facts = stream != nullptr ? headerFactsUnlessDamaged (*stream) : std::nullopt;
    if (! facts.has_value())
        return nullptr;
    const auto total = stream->getTotalLength();
    juce::String refusal;
    // The format deletes the stream itself when it cannot read it.
    return readHeldFrames (format.createReaderFor (stream.release(), true), *facts, total, refusal);
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    juce::String refusal;
    return createAudioFileReader (formats, file, refusal);
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& formats, const juce::File& file, juce::String& refusal)
{
    refusal.clear();
    for (auto* format : formats)
    {
        if (! format->canHandleFile (file))
            continue;
        auto stream = file.createInputStream();
        if (stream == nullptr)
            continue;
        const auto facts = headerFactsUnlessDamaged (*stream);
        if (! facts.has_value())
            return nullptr;
        const auto total = stream->getTotalLength();
        if (auto reader = readHeldFrames (format->createReaderFor (stream.release(), true), *facts, total, refusal))
            return reader;
        if (refusal.isNotEmpty())
            return nullptr;
    }
    return nullptr;
}
