/*
 * Tests the code that turns samples into WAV files and audio files into mono ones, on real files
 * in a temporary folder. One group writes 16-bit samples with their loop and reads them back,
 * compares the bytes with the framework's own writer, and makes writes fail on a full disk or a
 * locked folder. The other sums or splits the channels of an audio file into new files beside it.
 * Throughout, the folder's listing is checked as well as the result, because a failed call must
 * leave nothing behind and a successful one must not touch files already there.
 */
#include <unistd.h>

#include <limits>

#include <gtest/gtest.h>

#include "device_api/audio_channel_files.h"
#include "device_api/audio_file_blocks.h"
#include "device_api/audio_file_reader.h"
#include "device_api/sample_wav_file.h"
#include "testing/audio_fixtures.h"
#include "testing/file_size_limit.h"
#include "testing/log_capture.h"

using namespace norvane::midi_rpc;
using ferrin::testing::makeAudio;

namespace
{
// A folder of its own for each test, removed with its contents at the end of the scope. Listings
// can then be compared exactly, as nothing but the test's own files can be in it.
struct TempDir
{
    // createTempFile picks an unused name but creates nothing, so the constructor still has to
    // make the folder.
    juce::File dir = juce::File::createTempFile ("samples");
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
    juce::File operator/ (const juce::String& name) const { return dir.getChildFile (name); }
};

// Reads through the framework alone, so a fault shared by the tested reader and writer cannot hide
// itself. Gives null when no registered format accepts the file; the caller owns the reader.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

juce::AudioBuffer<float> readAll (const juce::File& file)
{
    auto reader = openReader (file);
    // An unreadable file gives an empty buffer, so a later check of the frame count fails instead
    // of a null reader being used.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// Lists files and folders, hidden ones included, so a leftover partial file shows up in the
// comparison. Subfolders are not searched.
juce::StringArray namesIn (const juce::File& dir)
{
    juce::StringArray names;
    for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    // The file system gives no fixed order. With case respected, names sort by character code:
    // space, then "(", then ".", which puts "huge mono.wav" before "huge(2).wav" before
    // "huge.wav".
    names.sort (false);
    return names;
}
} // namespace

TEST (SampleWavMetadata, HoldsTheLoopInSamplerChunkOrder)
{
    // The rate is left out here and defaults to 48000, as the SamplePeriod of 20833 shows.
    const auto m = createSampleWavMetadata (127, 0, 47999);
    const char* expected[][2] = { { "Manufacturer", "0" }, { "Product", "0" }, { "SamplePeriod", "20833" }, { "MidiUnityNote", "60" }, { "MidiPitchFraction", "0" }, { "SmpteFormat", "0" }, { "SmpteOffset", "0" }, { "NumSampleLoops", "1" }, { "SamplerData", "0" }, { "Loop0Identifier", "0" }, { "Loop0Type", "127" }, { "Loop0Start", "0" }, { "Loop0End", "47999" }, { "Loop0Fraction", "0" }, { "Loop0PlayCount", "0" } };
    // Ends the test on a wrong count, since the loop below indexes 15 entries.
    ASSERT_EQ (m.size(), 15);
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ (m.getAllKeys()[i], expected[i][0]);
        EXPECT_EQ (m.getAllValues()[i], expected[i][1]) << expected[i][0];
    }
    // SamplePeriod is the length of a frame in nanoseconds, cut off and not rounded: 1000000000 /
    // 47000 = 21276.6 gives 21276. The next line also looks the key up in another case.
    EXPECT_EQ (createSampleWavMetadata (1, 2, 3, 47000)["SamplePeriod"], "21276");
    EXPECT_EQ (createSampleWavMetadata (1, 2, 3, 44100)["samplePeriod"], "22675");
}

TEST (WriteSampleToTempWavFile, WritesFramesRateAndLoopThatReadBack)
{
    TempDir temp;
    const struct
    {
        bool stereo;
        std::vector<int16_t> samples;
        int rate;
        int frames;
    } cases[] = {
        { true, { 1, -2, 32767, -32768, 99 }, 48000, 2 }, // the fifth sample makes no frame
        { false, { 0, 16384, -32768 }, 48000, 3 },
        { false, { 100, -100 }, 47000, 2 }, // a downloaded rate is kept
        { true, {}, 48000, 0 },             // an empty slot: its vector holds no memory at all
    };
    for (const auto& c : cases)
    {
        // The sampler chunk holds the loop's end unsigned: an empty slot's loop ends at 0.
        const int loopEnd = juce::jmax (0, c.frames - 1);
        // The same name serves each row, so from the second row on the call also replaces an
        // existing file.
        const auto file = temp / "sample.wav";
        const auto result = writeSampleToTempWavFile (file, c.samples, c.stereo, 5, 1, loopEnd, c.rate);
        ASSERT_TRUE (result.ok) << result.error;

        auto reader = openReader (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->numChannels, c.stereo ? 2u : 1u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        // Must hold before the buffers below are filled: they have room for exactly c.frames
        // frames.
        ASSERT_EQ (reader->lengthInSamples, c.frames);
        EXPECT_EQ (reader->metadataValues["Loop0Type"], "5");
        EXPECT_EQ (reader->metadataValues["Loop0Start"], "1");
        EXPECT_EQ (reader->metadataValues["Loop0End"], juce::String (loopEnd));
        EXPECT_EQ (reader->metadataValues["SamplePeriod"], juce::String (1000000000 / c.rate));

        const int channels = c.stereo ? 2 : 1;
        std::vector<int> left (static_cast<size_t> (c.frames)), right (static_cast<size_t> (c.frames));
        int* dest[] = { left.data(), right.data() };
        // The integer read fills one buffer per channel. With the last argument false, channels
        // the file lacks are not filled with copies of others.
        ASSERT_TRUE (reader->read (dest, channels, 0, c.frames, false));
        for (int f = 0; f < c.frames; ++f)
            for (int ch = 0; ch < channels; ++ch)
                EXPECT_EQ (dest[ch][f] >> 16, c.samples[static_cast<size_t> (f * channels + ch)]) << "frame " << f << " channel " << ch;
    }
}

// The bytes of the framework's WAV writer handed the samples widened to 32 bits, as a sample file was
// once written frame by frame.
static std::vector<uint8_t> frameworkWavBytes (const std::vector<int16_t>& samples, bool stereo, int loopType, int loopStart, int loopEnd, int rate)
{
    juce::MemoryBlock block;
    {
        const int channels = stereo ? 2 : 1;
        juce::WavAudioFormat wav;
        // The writer takes over the stream and deletes it. It must go out of scope before block is
        // read, because its destructor completes the header and the stream's destructor trims
        // block to the bytes written.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (block, false), rate, static_cast<unsigned> (channels),
                                                                              16, createSampleWavMetadata (loopType, loopStart, loopEnd, rate), 0));
        // Stops before an incomplete frame: with 5 samples and 2 channels it writes at 0 and 2,
        // and at 4 the sum 6 exceeds 5.
        for (size_t at = 0; at + static_cast<size_t> (channels) <= samples.size(); at += static_cast<size_t> (channels))
        {
            // Widening through the unsigned types keeps the bit pattern and avoids shifting a
            // negative number: -2 becomes 0xFFFE, then 0xFFFE0000, which is -131072 or -2 * 65536.
            int frame[2] = { static_cast<int> (static_cast<uint32_t> (static_cast<uint16_t> (samples[at])) << 16),
                             stereo ? static_cast<int> (static_cast<uint32_t> (static_cast<uint16_t> (samples[at + 1])) << 16) : 0 };
            // The writer expects a list of channel pointers that ends in null; for mono the second
            // entry becomes that end.
            const int* pointers[] = { &frame[0], &frame[1], nullptr };
            if (! stereo)
                pointers[1] = nullptr;
            writer->write (pointers, 1);
        }
    }
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// The file holds, byte for byte, what the framework's writer makes of the samples (header, sampler
// chunk with the loop, data), and a caller that asks for the bytes gets the file's.
TEST (WriteSampleToTempWavFile, HoldsTheFrameworkWritersBytesAndHandsThemBack)
{
    TempDir temp;
    // The odd count leaves one sample over after 20000 stereo frames, so the long case covers the
    // dropped sample as well.
    std::vector<int16_t> longStereo (40001);
    for (size_t i = 0; i < longStereo.size(); ++i)
        longStereo[i] = static_cast<int16_t> (static_cast<int> (i * 7919 % 65536) - 32768);
    const struct
    {
        const char* name;
        bool stereo;
        std::vector<int16_t> samples;
        int rate;
    } cases[] = {
        { "mono", false, { 0, 16384, -32768, 32767, -1 }, 48000 },
        { "stereo, an incomplete last frame", true, { 1, -2, 32767, -32768, 99 }, 48000 },
        { "stereo, past the stream's buffer", true, longStereo, 48000 },
        { "no frames", false, {}, 48000 },
        { "another rate", false, { 100, -100 }, 47000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = frameworkWavBytes (c.samples, c.stereo, 5, 1, 9, c.rate);
        // Kept and temporary files may differ in how they reach the disk, but not in a single byte
        // of content.
        for (const auto life : { SampleFileLife::kept, SampleFileLife::temporary })
        {
            const auto file = temp / "sample.wav";
            // Fresh for each pass, so the bytes compared cannot come from the call before.
            std::vector<uint8_t> handed;
            ASSERT_TRUE (writeSampleToTempWavFile (file, c.samples, c.stereo, 5, 1, 9, c.rate, life, &handed).ok);
            juce::MemoryBlock written;
            ASSERT_TRUE (file.loadFileAsData (written));
            const auto* data = static_cast<const uint8_t*> (written.getData());
            EXPECT_EQ (std::vector<uint8_t> (data, data + written.getSize()), expected);
            EXPECT_EQ (handed, expected);

            ASSERT_TRUE (writeSampleToTempWavFile (file, c.samples, c.stereo, 5, 1, 9, c.rate, life).ok);
            EXPECT_EQ (file.getSize(), static_cast<juce::int64> (expected.size())) << "the same file when the bytes are not wanted";
        }
    }
}

TEST (WriteSampleToTempWavFile, ReplacesAnOlderLongerFile)
{
    TempDir temp;
    // The folder "sub" does not exist yet, so the first write must also create the parent folder.
    const auto file = (temp / "sub").getChildFile ("sample.wav");
    ASSERT_TRUE (writeSampleToTempWavFile (file, std::vector<int16_t> (100000, 7), false, 127, 0, 99999, 48000).ok);
    // Capturing starts after the first write, so the message must come from the second.
    ferrin::testing::ScopedLogCapture log;
    ASSERT_TRUE (writeSampleToTempWavFile (file, { 1, 2, 3 }, false, 127, 0, 2, 48000).ok);
    EXPECT_TRUE (log.contains (spdlog::level::debug, file.getFullPathName().toStdString() + " already exists, deleting."));
    EXPECT_EQ (readAll (file).getNumSamples(), 3);
    // The older file held 200000 bytes of audio and the new one holds 6 plus the header. A size
    // under 200 shows that the old end was cut off and not just overwritten at the front.
    EXPECT_LT (file.getSize(), 200);
}

// A name of 250 bytes (123 two-byte letters and ".wav") fits the file system; the file written under a hidden
// name beside it, until it is whole, must fit too.
TEST (WriteSampleToTempWavFile, ALongNameOfTwoByteLetters)
{
    TempDir temp;
    const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xbc"), 123) + ".wav";
    // Linux file systems commonly allow 255 bytes for a name, counted in bytes and not letters.
    // That leaves 5 to spare here, too few for a hidden name made by adding a longer prefix or
    // suffix.
    ASSERT_EQ (name.getNumBytesAsUTF8(), 250u);
    const auto file = temp / name;
    const auto result = writeSampleToTempWavFile (file, { 1, 2, 3 }, false, 127, 0, 2, 48000);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (readAll (file).getNumSamples(), 3);
    EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // nothing hidden left beside it
}

// A disk that fills up while the sample is written: in the middle of the audio, or only at the last
// bytes, which the writer holds until it ends the file. Either leaves no file at all, not even one
// whose header was rewritten to pass for a shorter sample.
TEST (WriteSampleToTempWavFile, ADiskThatFillsUpLeavesNoFile)
{
    TempDir temp;
    // Its last 200 bytes wait in the stream's buffer until the writer ends the file.
    const std::vector<int16_t> shortTail (8192 + 100, 5);
    // A trial write gives the full size, header and sampler chunk included, from which the second
    // case takes its limit.
    ASSERT_TRUE (writeSampleToTempWavFile (temp / "probe.wav", shortTail, false, 127, 0, 0, 48000).ok);
    const auto wholeSize = (temp / "probe.wav").getSize();
    // The probe has to go, as the listing below must be empty after a failed write.
    ASSERT_TRUE ((temp / "probe.wav").deleteFile());

    // The first case needs 200000 bytes and has room for 20000, so a write fails midway. The
    // second is 10 bytes short, which falls within the buffered 200: the earlier writes succeed
    // and the error appears when the buffer is flushed.
    const struct
    {
        const char* name;
        std::vector<int16_t> samples;
        int64_t room;
    } cases[] = {
        { "full in the middle", std::vector<int16_t> (100000, 7), 20000 },
        { "full at the last bytes", shortTail, wholeSize - 10 },
    };
    // A temporary file is not synced: its last bytes reach the disk only as the stream closes.
    for (const auto life : { SampleFileLife::kept, SampleFileLife::temporary })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (life == SampleFileLife::kept ? ", kept" : ", temporary"));
            const auto file = temp / "sample.wav";
            RpcCallResult result;
            {
                // The limit covers the call alone. The retry further down needs it lifted again.
                ferrin::testing::ScopedFileSizeLimit full (static_cast<uint64_t> (c.room));
                ASSERT_TRUE (full.isActive());
                result = writeSampleToTempWavFile (file, c.samples, false, 127, 0, 0, 48000, life);
            }
            EXPECT_FALSE (result.ok);
            EXPECT_EQ (result.error, file.getFullPathName().quoted() + " could not be written: the file is larger than the drive takes (File too large)");
            // An empty listing rules out both the target and the hidden file that was being
            // written.
            EXPECT_EQ (namesIn (temp.dir).joinIntoString (", "), "");

            // With room again, the same call writes the whole sample.
            ASSERT_TRUE (writeSampleToTempWavFile (file, c.samples, false, 127, 0, 0, 48000, life).ok);
            EXPECT_EQ (readAll (file).getNumSamples(), static_cast<int> (c.samples.size()));
            // Removed so that the next case starts in an empty folder; otherwise its listing would
            // show this file.
            ASSERT_TRUE (file.deleteFile());
        }
    }
}

TEST (WriteSampleToTempWavFile, ReportsFailures)
{
    TempDir temp;
    const auto readOnly = temp / "locked";
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_TRUE (readOnly.setReadOnly (true));
    const auto inLocked = readOnly.getChildFile ("sample.wav");
    // Root may write into a read-only folder, so the refusal cannot be provoked when the tests run
    // as root.
    if (::geteuid() != 0)
    {
        ferrin::testing::ScopedLogCapture log;
        const auto result = writeSampleToTempWavFile (inLocked, { 1 }, false, 127, 0, 0, 48000);
        const auto expected = inLocked.getFullPathName().quoted() + " cannot be written: the folder " + readOnly.getFullPathName().quoted()
            + " is read-only (Permission denied)";
        EXPECT_EQ (result.error, expected);
        EXPECT_TRUE (log.contains (spdlog::level::err, expected.toStdString()));
    }
    // Made writable again so that TempDir can delete it.
    readOnly.setReadOnly (false);

    for (const int rate : { 0, -48000 })
    {
        const auto result = writeSampleToTempWavFile (temp / "rate.wav", { 1 }, false, 127, 0, 0, rate);
        EXPECT_EQ (result.error, "Invalid sample rate") << rate;
        // The rate is refused before anything is created; 0 would otherwise be a divisor in the
        // sample period.
        EXPECT_FALSE ((temp / "rate.wav").exists()) << rate;
    }
}

TEST (SumAudioChannelsToMono, WritesTheAverageBesideTheFile)
{
    TempDir temp;
    const struct
    {
        // The values are exact in 24 bits and their average is too, (0.5 + 0.25) / 2 = 0.375, so
        // the results can be compared without a tolerance. Opposite channels cancel to 0.
        const char* name;
        float left, right, mono;
    } cases[] = { { "opposite", 0.5f, -0.5f, 0.0f }, { "different", 0.5f, 0.25f, 0.375f } };
    for (const auto& c : cases)
    {
        const auto file = temp / (juce::String (c.name) + ".wav");
        ASSERT_TRUE (ferrin::testing::writeWavFile (file, makeAudio (2, 1000, [&] (int ch, int) { return ch == 0 ? c.left : c.right; }), 44100, 24));
        ASSERT_TRUE (sumAudioChannelsToMono (file).ok) << c.name;

        const auto monoFile = temp / (juce::String (c.name) + " mono.wav");
        auto reader = openReader (monoFile);
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        const auto mono = readAll (monoFile);
        ASSERT_EQ (mono.getNumSamples(), 1000);
        EXPECT_EQ (mono.getSample (0, 0), c.mono) << c.name;
        // The last frame is checked as well as the first, since a block handled wrongly at the end
        // would leave the start correct.
        EXPECT_EQ (mono.getSample (0, 999), c.mono) << c.name;
    }
}

TEST (SumAudioChannelsToMono, NeverTouchesAnExistingMonoFile)
{
    TempDir temp;
    const auto file = temp / "take.wav";
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, makeAudio (2, 10, [] (int, int) { return 0.5f; }), 48000, 16));
    // A user's own file under the target name, longer than the new output would be.
    const auto existing = temp / "take mono.wav";
    // 100 times 21 characters is 2100 bytes. Ten mono frames need far less, so writing over the
    // file would leave part of this text behind the audio.
    const juce::String userText = juce::String::repeatedString ("the user's own words ", 100);
    ASSERT_TRUE (existing.replaceWithText (userText));

    ASSERT_TRUE (sumAudioChannelsToMono (file).ok);
    EXPECT_EQ (existing.loadFileAsString(), userText);
    // When "take mono.wav" is taken the output moves on to a numbered name, and the call still
    // succeeds.
    EXPECT_EQ (readAll (temp / "take mono(2).wav").getNumSamples(), 10);
}

TEST (SumAudioChannelsToMono, NamesTheOutputFromTheFileNotItsFolder)
{
    TempDir temp;
    // The dot in the folder's name matters: cutting the whole path at its last dot would turn
    // "my.samples/take" into "my" and put the output outside the folder.
    const auto folder = temp / "my.samples";
    ASSERT_TRUE (folder.createDirectory());
    const auto audio = makeAudio (2, 10, [] (int, int) { return 0.25f; });
    for (const char* name : { "take.wav", "two.dots.aiff" })
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (ferrin::testing::writeWavFile (file, audio, 48000, 16));
        // The second file holds WAV data under an ".aiff" name and is refused, so no mono file
        // appears for it in the listing below.
        EXPECT_EQ (sumAudioChannelsToMono (file).error, juce::String (name).endsWith ("aiff") ? "Could not create file reader." : "");
    }
    // A file without an extension is not taken for one of its folder's.
    const auto bare = folder.getChildFile ("take");
    ASSERT_TRUE (ferrin::testing::writeWavFile (bare, audio, 48000, 16));
    EXPECT_FALSE (sumAudioChannelsToMono (bare).ok);

    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "take", "take mono.wav", "take.wav", "two.dots.aiff" }));
    // The parent folder is listed too, which would reveal an output named after the folder.
    EXPECT_EQ (namesIn (temp.dir), juce::StringArray ({ "my.samples" }));
}

TEST (AudioChannelFiles, RefuseWhatCannotBeRead)
{
    TempDir temp;
    const auto notAudio = temp / "notes.wav";
    ASSERT_TRUE (notAudio.replaceWithText ("no audio here"));
    EXPECT_EQ (sumAudioChannelsToMono (notAudio).error, "Could not create file reader.");
    {
        ferrin::testing::ScopedLogCapture log;
        EXPECT_EQ (splitAudioChannels (notAudio).error, "Could not create reader for file");
        EXPECT_TRUE (log.contains (spdlog::level::err, "Could not create reader for file: " + notAudio.getFullPathName().toStdString()));
    }

    // A header declaring 2^32 frames is read for the 4 it holds, as a recorder's unpatched header
    // is; a reader that still claims them is refused, not allocated for.
    const auto huge = temp / "huge.wav";
    const auto bytes = ferrin::testing::makeWavDeclaringDataLength (0xFFFFFFF0);
    ASSERT_TRUE (huge.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_TRUE (sumAudioChannelsToMono (huge).ok);
    EXPECT_TRUE (splitAudioChannels (huge).ok);
    // The sum gives "huge mono.wav" and the split a single "huge(2).wav", because the source has
    // one channel. Both outputs stand beside the untouched originals.
    EXPECT_EQ (namesIn (temp.dir), juce::StringArray ({ "huge mono.wav", "huge(2).wav", "huge.wav", "notes.wav" }));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const char* written : { "huge mono.wav", "huge(2).wav" })
    {
        const auto reader = createAudioFileReader (formats, temp / written);
        ASSERT_NE (reader, nullptr) << written;
        EXPECT_EQ (reader->lengthInSamples, 4) << written;
    }
    // Opened with the framework's format directly, this reader keeps the declared length, unlike
    // the one createAudioFileReader returns.
    std::unique_ptr<juce::AudioFormatReader> claiming (juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (bytes, true), true));
    ASSERT_NE (claiming, nullptr);
    // Confirms that the length really is beyond int, without which the refusal below would prove
    // nothing.
    ASSERT_GT (claiming->lengthInSamples, std::numeric_limits<int>::max());
    ferrin::testing::ScopedLogCapture log;
    // The callback must not run at all: the length is judged before a buffer is made or a block
    // read.
    EXPECT_EQ (forEachAudioBlock (*claiming, [] (const juce::AudioBuffer<float>&, int) { ADD_FAILURE() << "a block was read"; }),
               norvane::midi_rpc::BlocksRead::failed);
}

// A FLAC or Ogg file declaring hours it does not hold was summed or split for minutes into files of
// silence, and nothing could stop it. Such a file is refused; work on a long file stops between
// blocks when asked, and leaves no partial file.
TEST (AudioChannelFiles, HoursAFileCannotHoldAreRefusedAndLongWorkStops)
{
    // A fixed seed gives the same noise, and so the same file sizes, on each run.
    juce::Random random (3);
    const auto noise = makeAudio (2, 48000, [&] (int, int) { return random.nextFloat() - 0.5f; });
    // Twelve hours are 2073600000 frames, still below INT_MAX (2147483647), so a check of the int
    // range alone would not refuse them. Ten minutes are 28800000 frames; the noise itself is one
    // second, 48000.
    const juce::int64 twelveHours = 12LL * 3600 * 48000, tenMinutes = 10LL * 60 * 48000;
    using Conversion = RpcCallResult (*) (const juce::File&, const ShouldStop&);
    const struct
    {
        const char* name;
        Conversion convert;
    } conversions[] = { { "sum", sumAudioChannelsToMono }, { "split", splitAudioChannels } };
    const struct
    {
        const char* name;
        juce::MemoryBlock (*make) (const juce::AudioBuffer<float>&, double, uint64_t);
    } formats[] = { { "take.flac", ferrin::testing::makeFlacDeclaring }, { "take.ogg", ferrin::testing::makeOggDeclaring } };

    for (const auto& format : formats)
        for (const auto& conversion : conversions)
        {
            SCOPED_TRACE (juce::String (conversion.name) + " " + format.name);
            TempDir temp;
            const auto file = temp / format.name;

            const auto claiming = format.make (noise, 48000, static_cast<uint64_t> (twelveHours));
            ASSERT_TRUE (file.replaceWithData (claiming.getData(), claiming.getSize()));
            int asked = 0;
            // Should the file be accepted after all, the work ends after 1000 questions instead of
            // running through twelve hours.
            const auto refused = conversion.convert (file, [&] { return ++asked > 1000; });
            EXPECT_FALSE (refused.ok);
            EXPECT_TRUE (refused.error.contains ("it declares " + juce::String (twelveHours) + " frames")) << refused.error;
            // Zero questions show that the refusal comes before the first block.
            EXPECT_EQ (asked, 0);
            EXPECT_EQ (namesIn (temp.dir), juce::StringArray (format.name));

            const auto long_ = format.make (noise, 48000, static_cast<uint64_t> (tenMinutes));
            ASSERT_TRUE (file.replaceWithData (long_.getData(), long_.getSize()));
            asked = 0;
            // Says no to the first question and yes to the second, so work has begun by the time
            // it is stopped.
            const auto stopped = conversion.convert (file, [&] { return ++asked > 1; });
            EXPECT_FALSE (stopped.ok);
            EXPECT_EQ (stopped.error, "Cancelled");
            // Exactly 2: the work ends at the first yes and does not ask again.
            EXPECT_EQ (asked, 2);
            // The source is the one file left, so the output begun before the stop was removed.
            EXPECT_EQ (namesIn (temp.dir), juce::StringArray (format.name));
        }
}

TEST (SplitAudioChannels, WritesOneNewFilePerChannel)
{
    TempDir temp;
    const auto file = temp / "drums.wav";
    // Each channel has its own level, 0.125, 0.25 and 0.375, negative on even frames and positive
    // on odd ones. Swapped channels or frames shifted by one would show, and the values are exact
    // in 24 bits.
    const auto audio = makeAudio (3, 500, [] (int ch, int f) { return 0.125f * float (ch + 1) * (f % 2 ? 1.0f : -1.0f); });
    ASSERT_TRUE (ferrin::testing::writeWavFile (file, audio, 44100, 24));
    // Taken before the split, to show afterwards that the source was read and not rewritten.
    const auto sourceBytes = [&] { juce::MemoryBlock b; file.loadFileAsData (b); return b; }();
    const auto taken = temp / "drums(2).wav";
    ASSERT_TRUE (taken.replaceWithText ("keep me"));

    ASSERT_TRUE (splitAudioChannels (file).ok);

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, sourceBytes);
    EXPECT_EQ (taken.loadFileAsString(), "keep me");
    for (int ch = 0; ch < 3; ++ch)
    {
        // Numbering starts at 2, which is taken, so the channels land in 3, 4 and 5.
        const auto out = temp / ("drums(" + juce::String (ch + 3) + ").wav");
        auto reader = openReader (out);
        ASSERT_NE (reader, nullptr) << ch;
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        const auto mono = readAll (out);
        ASSERT_EQ (mono.getNumSamples(), 500);
        // An even frame, an odd one and the last, so both signs and the end of the file are
        // covered.
        for (int f : { 0, 1, 499 })
            EXPECT_EQ (mono.getSample (0, f), audio.getSample (ch, f)) << "channel " << ch << " frame " << f;
    }
}
