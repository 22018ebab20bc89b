#include "device_api/audio_file_reader.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "testing/audio_fixtures.h"
#include "testing/message_pump.h"

using ferrin::testing::appendWavChunk;
using ferrin::testing::declareWavSizes;
using ferrin::testing::makeAudio;
using ferrin::testing::makeWavDeclaringFrame;
using ferrin::testing::sampleLoopsBody;

namespace
{
// A 16-bit stereo WAV of 64 frames.
juce::MemoryBlock stereoWav()
{
    return ferrin::testing::makeWavBytes (ferrin::testing::makeAudio (2, 64, [] (int, int) { return 0.25f; }), 44100, 16);
}

juce::MemoryBlock aiffBytes (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock bytes;
    juce::AiffAudioFormat aiff;
    std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return bytes;
}

// Writes `value` big-endian `offset` bytes after the first `tag` in the bytes.
juce::MemoryBlock withBigEndianAfter (juce::MemoryBlock bytes, const char* tag, size_t offset, uint32_t value)
{
    auto* raw = static_cast<char*> (bytes.getData());
    auto* at = std::search (raw, raw + bytes.getSize(), tag, tag + 4);
    for (size_t i = 0; i < 4 && at + offset + i < raw + bytes.getSize(); ++i)
        at[offset + i] = static_cast<char> (value >> (24 - 8 * i));
    return bytes;
}

// An AIFF with a chunk of odd length (padded to an even address) put before its sound data.
juce::MemoryBlock withOddChunkBeforeTheSound (const juce::MemoryBlock& aiff)
{
    const auto* raw = static_cast<const char*> (aiff.getData());
    const char sound[] = { 'S', 'S', 'N', 'D' };
    const auto at = static_cast<size_t> (std::search (raw, raw + aiff.getSize(), std::begin (sound), std::end (sound)) - raw);
    const char chunk[] = { 'N', 'A', 'M', 'E', 0, 0, 0, 3, 'a', 'b', 'c', 0 };
    juce::MemoryBlock bytes (raw, at);
    bytes.append (chunk, sizeof (chunk));
    bytes.append (raw + at, aiff.getSize() - at);
    return withBigEndianAfter (bytes, "FORM", 4, static_cast<uint32_t> (bytes.getSize() - 8));
}
} // namespace

// JUCE's WAV reader allocates a metadata chunk at its declared length and walks the loops it declares
// within that length: a 500-byte file declaring a 1.8 GB "smpl" chunk took minutes and gigabytes.
TEST (AudioFileReader, AWavWhoseMetadataRunsPastItsEndIsNotRead)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool fits, read;
    };
    const auto loops = sampleLoopsBody (1);
    auto cutShort = stereoWav();
    cutShort.setSize (cutShort.getSize() - 32);
    const Case cases[] = {
        { "plain", stereoWav(), true, true },
        { "a loop chunk that fits", appendWavChunk (stereoWav(), "smpl", static_cast<uint32_t> (loops.getSize()), loops), true, true },
        { "a loop chunk declaring 1.8 GB", appendWavChunk (stereoWav(), "smpl", 0x6c6c6c6c, sampleLoopsBody (0x6c6c6c6c)), false, false },
        { "a cue chunk declaring one byte too many", appendWavChunk (stereoWav(), "cue ", 5, juce::MemoryBlock (4, true)), false, false },
        { "audio data cut short (a recording that ended early)", cutShort, true, true },
        { "no chunks at all", juce::MemoryBlock ("RIFF\x04\x00\x00\x00WAVE", 12), true, false },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::TemporaryFile temporary (".wav");
    for (const auto& c : cases)
    {
        juce::MemoryInputStream stream (c.bytes, false);
        EXPECT_EQ (riffChunksFitTheirStream (stream), c.fits) << c.name;
        EXPECT_EQ (stream.getPosition(), 0) << c.name;
        EXPECT_EQ (createAudioFileReader (formats, std::make_unique<juce::MemoryInputStream> (c.bytes, true)) != nullptr, c.read) << c.name;

        ASSERT_TRUE (temporary.getFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto reader = createAudioFileReader (formats, temporary.getFile());
        EXPECT_EQ (reader != nullptr, c.read) << c.name;
        if (reader != nullptr)
            EXPECT_EQ (reader->numChannels, 2u) << c.name;
    }
}

// The file's name chooses the formats tried, as JUCE's own call does: bytes of one format under the
// name of another are not read.
TEST (AudioFileReader, TheNameChoosesTheFormat)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto wav = stereoWav();
    juce::TemporaryFile named (".aiff"), text (".txt");
    ASSERT_TRUE (named.getFile().replaceWithData (wav.getData(), wav.getSize()));
    ASSERT_TRUE (text.getFile().replaceWithData (wav.getData(), wav.getSize()));
    EXPECT_EQ (createAudioFileReader (formats, named.getFile()), nullptr);
    EXPECT_EQ (createAudioFileReader (formats, text.getFile()), nullptr);
}

// A recorder that stops without patching its header leaves sizes of 0xFFFFFFFF there; JUCE's
// readers took the declared length and read silence past the end of the file.
TEST (AudioFileReader, TheLengthIsTheWholeFramesTheFileHolds)
{
    const auto second = makeAudio (2, 48000, [] (int, int) { return 0.5f; });
    const auto wav = ferrin::testing::makeWavBytes (second, 48000, 16);
    const auto riffSize = static_cast<uint32_t> (wav.getSize() - 8);
    auto lastFrameCut = declareWavSizes (wav, 0xFFFFFFFF, 0xFFFFFFFF);
    lastFrameCut.setSize (lastFrameCut.getSize() - 2);
    const auto aiff = aiffBytes (second, 48000);
    const auto aiffClaiming = withBigEndianAfter (withBigEndianAfter (aiff, "COMM", 10, 0x7FFFFFFF), "SSND", 4, 0xFFFFFFFF);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* extension;
        juce::int64 frames;
    };
    const Case cases[] = {
        { "sizes as written", wav, ".wav", 48000 },
        { "a streaming recorder's header", declareWavSizes (wav, 0xFFFFFFFF, 0xFFFFFFFF), ".wav", 48000 },
        { "a data size 4000 bytes past the end", declareWavSizes (wav, riffSize, 192000 + 4000), ".wav", 48000 },
        { "the last frame cut in half", lastFrameCut, ".wav", 47999 },
        { "a streaming header and no audio", declareWavSizes (ferrin::testing::makeWavBytes (juce::AudioBuffer<float> (2, 0), 48000, 16), 0xFFFFFFFF, 0xFFFFFFFF), ".wav", 0 },
        { "an AIFF as written", aiff, ".aiff", 48000 },
        { "an AIFF declaring 2^31 frames", aiffClaiming, ".aiff", 48000 },
        { "the same with an odd chunk before its sound", withOddChunkBeforeTheSound (aiffClaiming), ".aiff", 48000 },
        // JUCE read these from a position it never set: the header's bytes as sound, or others.
        { "an AIFF without its sound data chunk", withBigEndianAfter (aiff, "SSND", 0, 0x58585858), ".aiff", 0 },
        { "an AIFF whose sound would start before the file", withBigEndianAfter (aiff, "SSND", 8, 0xFFFF0000), ".aiff", 0 },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TemporaryFile temporary (c.extension);
        ASSERT_TRUE (temporary.getFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        std::unique_ptr<juce::AudioFormatReader> readers[] = { createAudioFileReader (formats, std::make_unique<juce::MemoryInputStream> (c.bytes, true)),
                                                               createAudioFileReader (formats, temporary.getFile()) };
        for (const auto& reader : readers)
        {
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, c.frames);
            if (c.frames == 0)
                continue;
            // The last frame held is the audio's, not silence.
            juce::AudioBuffer<float> last (2, 1);
            ASSERT_TRUE (reader->read (&last, 0, 1, c.frames - 1, true, true));
            EXPECT_NEAR (last.getSample (1, 0), 0.5f, 0.001f);
        }
    }
}

namespace
{
// An AIFF of 8,192 bytes of audio whose common chunk declares the channels, sample width and
// frames given.
juce::MemoryBlock aiffDeclaring (uint32_t channels, uint32_t bits, uint32_t frames)
{
    const auto stereo = aiffBytes (makeAudio (2, 2048, [] (int, int) { return 0.25f; }), 48000);
    auto bytes = withBigEndianAfter (stereo, "COMM", 8, (channels << 16) | (frames >> 16));
    return withBigEndianAfter (bytes, "COMM", 12, ((frames & 0xffff) << 16) | bits);
}
} // namespace

// JUCE's WAV and AIFF readers step through a file's audio a whole number of frames at a time through
// a 5,760-byte buffer: a wider frame spun a job's thread for ever, a frame of no bytes crashed.
// Such files are refused, with the reason, before any read; every read of what is taken ends.
TEST (AudioFileReader, FramesTheReadersCannotStepThroughAreRefused)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* extension;
        const char* refusal; // empty: read
    };
    const Case cases[] = {
        { "stereo, 16 bits", makeWavDeclaringFrame (2, 16, 48000, 192000, 4096), ".wav", "" },
        { "256 channels of 32 bits", makeWavDeclaringFrame (256, 32, 48000, 48000 * 1024, 4096), ".wav", "" },
        { "3,000 channels of 16 bits: a 6,000-byte frame", makeWavDeclaringFrame (3000, 16, 48000, 0, 24000), ".wav",
          "it has 3000 channels, more than the 256 that can be read" },
        { "257 channels of 8 bits", makeWavDeclaringFrame (257, 8, 48000, 0, 4096), ".wav", "it has 257 channels, more than the 256 that can be read" },
        { "12 bits (read as silence)", makeWavDeclaringFrame (2, 12, 48000, 0, 4096), ".wav", "its samples of 12 bits are not 8, 16, 24 or 32 bits wide" },
        // A width over 64 bits makes JUCE take the frame from the byte rate (at 3 Hz): 2^29 + 1
        // bytes, whose width it computes as 8 bits.
        { "a frame only the byte rate gives", makeWavDeclaringFrame (1, 0xFFFF, 3, 3 * ((1u << 29) + 1u), 4096, uint64_t (1) << 40), ".wav",
          "its frames of 536870913 bytes do not hold 1 samples of 8 bits" },
        { "an AIFF, stereo, 16 bits", aiffDeclaring (2, 16, 64), ".aiff", "" },
        { "an AIFF of 3,000 channels", aiffDeclaring (3000, 16, 64), ".aiff", "it has 3000 channels, more than the 256 that can be read" },
        { "an AIFF of 4 bits: a frame of no bytes", aiffDeclaring (1, 4, 64), ".aiff", "its samples of 4 bits are not 8, 16, 24 or 32 bits wide" },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    struct Outcome
    {
        std::atomic<int> readsLeft { 0 };
    };
    // The reads run on a thread of their own, so that one that never ends fails the test instead
    // of blocking it; a stuck thread is left behind with what it uses.
    auto outcome = std::make_shared<Outcome>();
    std::vector<std::unique_ptr<juce::AudioFormatReader>> taken;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TemporaryFile temporary (c.extension);
        ASSERT_TRUE (temporary.getFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        juce::String refusal;
        auto fromFile = createAudioFileReader (formats, temporary.getFile(), refusal);
        auto fromStream = createAudioFileReader (formats, std::make_unique<juce::MemoryInputStream> (c.bytes, true));
        EXPECT_EQ (refusal, c.refusal);
        EXPECT_EQ (fromFile != nullptr, juce::String (c.refusal).isEmpty());
        EXPECT_EQ (fromStream != nullptr, juce::String (c.refusal).isEmpty());
        if (fromStream != nullptr)
            taken.push_back (std::move (fromStream));
    }

    outcome->readsLeft = static_cast<int> (taken.size());
    std::thread ([outcome, readers = std::move (taken)] {
        for (const auto& reader : readers)
        {
            const auto frames = static_cast<int> (juce::jmin<juce::int64> (reader->lengthInSamples, 4096));
            juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), juce::jmax (1, frames));
            reader->read (&audio, 0, frames, 0, true, true);
            --outcome->readsLeft;
        }
    }).detach();
    EXPECT_TRUE (ferrin::testing::waitUntil ([&] { return outcome->readsLeft == 0; })) << outcome->readsLeft << " reads never ended";
}

namespace
{
// A second of mono noise, which no encoder makes much smaller than it is.
juce::AudioBuffer<float> secondOfNoise (int rate)
{
    juce::Random random (7);
    return makeAudio (1, rate, [&] (int, int) { return random.nextFloat() - 0.5f; });
}

// An AIFF whose first marker chunk is replaced by one of `length` bytes declaring `markers`.
juce::MemoryBlock aiffWithMarkers (uint16_t markers, uint32_t length)
{
    auto bytes = aiffBytes (makeAudio (2, 64, [] (int, int) { return 0.25f; }), 48000);
    juce::MemoryOutputStream chunk;
    chunk.write ("MARK", 4);
    chunk.writeIntBigEndian (static_cast<int> (length));
    chunk.writeShortBigEndian (static_cast<short> (markers));
    chunk.writeRepeatedByte (0, length - 2);
    bytes.append (chunk.getData(), chunk.getDataSize());
    return withBigEndianAfter (bytes, "FORM", 4, static_cast<uint32_t> (bytes.getSize() - 8));
}
} // namespace

// The readers of compressed formats take the length a header declares and give silence past what
// the file holds: a 42-byte FLAC declaring twelve hours was summed into megabytes of silence for half
// a minute. An AIFF's reader walks every marker and comment its chunks declare, reading past the
// end: a 2-KB file declaring 65,535 comments took seconds to open.
TEST (AudioFileReader, AHeaderDeclaringMoreThanTheFileHoldsIsRefused)
{
    const auto noise = secondOfNoise (48000);
    const juce::int64 twelveHours = 12LL * 3600 * 48000;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* extension;
        bool read;
        bool withRefusal;
    };
    const Case cases[] = {
        { "a FLAC as written", ferrin::testing::makeFlacDeclaring (noise, 48000, 48000), ".flac", true, false },
        { "a FLAC declaring twelve hours", ferrin::testing::makeFlacDeclaring (noise, 48000, twelveHours), ".flac", false, true },
        { "an Ogg Vorbis as written", ferrin::testing::makeOggDeclaring (noise, 48000, 48000), ".ogg", true, false },
        { "an Ogg Vorbis declaring twelve hours", ferrin::testing::makeOggDeclaring (noise, 48000, twelveHours), ".ogg", false, true },
        { "an AIFF with a comment chunk as written", ferrin::testing::makeAiffDeclaringComments (2), ".aiff", true, false },
        { "an AIFF declaring 65,535 comments in 1 KB", ferrin::testing::makeAiffDeclaringComments (65535), ".aiff", false, false },
        { "an AIFF with 4 markers in 34 bytes", aiffWithMarkers (4, 34), ".aiff", true, false },
        { "an AIFF declaring 65,535 markers in 34 bytes", aiffWithMarkers (65535, 34), ".aiff", false, false },
        { "an AIFF whose marker chunk runs past its end", [] { auto b = aiffWithMarkers (1, 34); b.setSize (b.getSize() - 4); return b; }(), ".aiff", false, false },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_GT (c.bytes.getSize(), 0u);
        juce::TemporaryFile temporary (c.extension);
        ASSERT_TRUE (temporary.getFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        juce::String refusal;
        const auto fromFile = createAudioFileReader (formats, temporary.getFile(), refusal);
        const auto fromStream = createAudioFileReader (formats, std::make_unique<juce::MemoryInputStream> (c.bytes, true));
        EXPECT_EQ (fromFile != nullptr, c.read);
        EXPECT_EQ (fromStream != nullptr, c.read);
        if (c.withRefusal)
            EXPECT_EQ (refusal, "it declares " + juce::String (twelveHours) + " frames, more than its " + juce::String ((juce::int64) c.bytes.getSize()) + " bytes can hold");
        else
            EXPECT_EQ (refusal, "");
        if (fromFile != nullptr && juce::String (c.extension) != ".aiff")
            EXPECT_EQ (fromFile->lengthInSamples, 48000);
    }
}
