#include "device_api/audio_file_reader.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "testing/audio_fixtures.h"

using ferrin::testing::appendWavChunk;
using ferrin::testing::declareWavSizes;
using ferrin::testing::makeAudio;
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
