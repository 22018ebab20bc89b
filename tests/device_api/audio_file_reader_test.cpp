#include "device_api/audio_file_reader.h"

#include <gtest/gtest.h>

#include "testing/audio_fixtures.h"

using ferrin::testing::appendWavChunk;
using ferrin::testing::sampleLoopsBody;

namespace
{
// A 16-bit stereo WAV of 64 frames.
juce::MemoryBlock stereoWav()
{
    return ferrin::testing::makeWavBytes (ferrin::testing::makeAudio (2, 64, [] (int, int) { return 0.25f; }), 44100, 16);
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
