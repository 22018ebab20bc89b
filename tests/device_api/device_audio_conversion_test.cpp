/*
 * Converts audio built in memory or written to temporary files into the device's form, a 64-byte
 * header followed by big-endian 16-bit samples, and checks the bytes, header fields, plan and
 * error texts. Two helpers wrap the audio in a JUCE reader source, run the conversion and hand
 * back everything it produced as one record. The tests cover exact output, resampling, loop
 * points, channel choice, refusals and cancelling. One test also hashes converted bytes and
 * compares them with the files they came from.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "device_api/audio_file_reader.h"
#include "device_api/device_audio_conversion.h"
#include "device_api/device_sample_format.h"
#include "device_api/streaming_file_hash.h"
#include "testing/audio_fixtures.h"

using namespace norvane::midi_rpc;
using ferrin::testing::declareWavSizes;
using ferrin::testing::makeAudio;
using ferrin::testing::makeWavBytes;
using ferrin::testing::makeWavReader;

namespace
{
// Everything one conversion gives back. The header is parsed from the bytes, so it keeps its
// default state when a refused conversion leaves fewer than 64 of them; check the result before
// relying on it.
struct Conversion
{
    RpcCallResult result;
    std::vector<uint8_t> bytes;
    DeviceUploadPlan plan;
    DeviceSampleHeader header;
};

Conversion convertFile (const juce::AudioBuffer<float>& audio, double rate, bool stereoSupported, int bits = 32, const juce::StringPairArray& metadata = {})
{
    // The source takes ownership of the released reader and deletes it, hence the true.
    juce::AudioFormatReaderSource source (makeWavReader (audio, rate, bits, metadata).release(), true);
    Conversion c;
    bool abort = false;
    c.result = convertAudioFileForDevice (&source, stereoSupported, c.bytes, c.plan, abort, {});
    if (c.bytes.size() >= 64)
        c.header = readDeviceSampleHeader (c.bytes.data());
    return c;
}

// The bytes through the reader every upload opens, converted for a stereo device.
Conversion convertBytes (const juce::MemoryBlock& bytes, ProgressCallback progress = {})
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The stream refers to the caller's block without copying it, which is enough because the
    // source is gone before this function returns.
    juce::AudioFormatReaderSource source (createAudioFileReader (formats, std::make_unique<juce::MemoryInputStream> (bytes, false)).release(), true);
    Conversion c;
    bool abort = false;
    c.result = convertAudioFileForDevice (&source, true, c.bytes, c.plan, abort, std::move (progress));
    if (c.bytes.size() >= 64)
        c.header = readDeviceSampleHeader (c.bytes.data());
    return c;
}

// Skips the 64-byte header and joins two bytes, high byte first. The index counts samples, not
// frames: in stereo output index 0 is the left and index 1 the right sample of the first frame.
int16_t sampleAt (const std::vector<uint8_t>& bytes, size_t index)
{
    return static_cast<int16_t> (uint16_t (bytes[64 + 2 * index] << 8 | bytes[65 + 2 * index]));
}

// Builds the keys from which JUCE's WAV writer makes a sampler chunk with one loop, so that the
// loop travels through the file like a real one. The end is the last frame played, not one past
// it.
juce::StringPairArray loopMetadata (int start, int end)
{
    juce::StringPairArray m;
    m.set ("NumSampleLoops", "1");
    m.set ("Loop0Type", "0");
    m.set ("Loop0Start", juce::String (start));
    m.set ("Loop0End", juce::String (end));
    return m;
}
} // namespace

TEST (DeviceAudioConversion, ThreeFrameMonoWavBecomesTheDeviceBytes)
{
    const float values[] = { 0.0f, 0.5f, -1.0f };
    const auto c = convertFile (makeAudio (1, 3, [&] (int, int f) { return values[f]; }), 48000, true, 16);
    ASSERT_TRUE (c.result.ok) << c.result.error;
    // Starts from an all-zero header, so any byte not set below must be zero in the output too.
    // The data length is 3 frames of 2 bytes, 6.
    std::vector<uint8_t> expected (64, 0);
    expected[7] = 6;                          // data length
    expected[10] = 0xBB, expected[11] = 0x80; // 48000
    expected[19] = 2;                         // loop end: the last frame
    // A file without loop metadata gets a loop over its whole length, with type 127 where a file's
    // own loop gives its own type.
    expected[20] = 127;                       // loop type
    // Full scale is 32768: 0.5 becomes 0x4000 and -1.0 becomes 0x8000.
    expected.insert (expected.end(), { 0x00, 0x00, 0x40, 0x00, 0x80, 0x00 });
    EXPECT_EQ (c.bytes, expected);
}

TEST (DeviceAudioConversion, RateWithin1000HzIsKeptFartherIsResampled)
{
    // 47000 and 49000 lie exactly 1000 Hz from 48000 and keep their rate and length; 46999 is 1001
    // away and is resampled. A fraction of a frame counts as a whole one: 4699 frames at 46999 Hz
    // come to 4799.08 and give 4800, and 9601 at 96000 Hz come to 4800.5 and give 4801.
    const struct
    {
        double rate;
        int frames;
        uint32_t headerRate;
        int deviceFrames;
    } cases[] = { { 47000, 4700, 47000, 4700 }, { 49000, 4900, 49000, 4900 }, { 46999, 4699, 48000, 4800 }, { 44100, 44100, 48000, 48000 }, { 96000, 9601, 48000, 4801 } };
    for (const auto& c : cases)
    {
        const auto conv = convertFile (makeAudio (2, c.frames, [] (int ch, int f) { return 0.25f * std::sin (f * 0.01f + ch); }), c.rate, true);
        ASSERT_TRUE (conv.result.ok) << c.rate;
        EXPECT_EQ (conv.header.sampleRate, c.headerRate) << c.rate;
        // Four bytes a frame: two channels of 16 bits.
        EXPECT_EQ (conv.header.dataLength, uint32_t (c.deviceFrames) * 4) << c.rate;
        EXPECT_EQ (conv.bytes.size(), 64u + uint32_t (c.deviceFrames) * 4) << c.rate;
        EXPECT_EQ (conv.plan.numSamples, c.deviceFrames) << c.rate;
    }
}

TEST (DeviceAudioConversion, ResamplingScalesTheLoopAndKeepsTheEnd)
{
    // An impulse near the end: with no filter delay it stays where it was, inside the sample.
    auto audio = makeAudio (1, 44100, [] (int, int f) { return f == 44000 ? 0.9f : 0.0f; });
    // Loop points scale by 48000 / 44100: 100 becomes 108.84 and lands on 109, while 44099 becomes
    // 47998.91 and lands on 47999, the last of the 48000 frames. An end rounded any higher would
    // lie outside the sample.
    const auto c = convertFile (audio, 44100, true, 32, loopMetadata (100, 44099));
    ASSERT_TRUE (c.result.ok) << c.result.error;
    EXPECT_EQ (c.header.dataLength, 96000u);
    EXPECT_EQ (c.header.loopStart, 109);
    EXPECT_EQ (c.header.loopEnd, 47999);
    EXPECT_EQ (c.header.loopType, 0);

    // Finds the loudest sample. The impulse at frame 44000 belongs near 47891.2, and a filter
    // delay left uncorrected would move it later or push it off the end.
    size_t peak = 0;
    for (size_t i = 0; i < 48000; ++i)
        if (std::abs (sampleAt (c.bytes, i)) > std::abs (sampleAt (c.bytes, peak)))
            peak = i;
    EXPECT_NEAR (double (peak), 44000 * 48000.0 / 44100, 1.0);
}

TEST (DeviceAudioConversion, ChannelsFollowTheDeviceAndTheFile)
{
    // Stereo comes out when both the device and the file have at least two channels. Of a
    // six-channel file the first two are kept, or the first alone for a mono device.
    const struct
    {
        int fileChannels;
        bool stereoSupported;
        bool stereo;
    } cases[] = { { 2, false, false }, { 2, true, true }, { 1, true, false }, { 6, true, true }, { 6, false, false } };
    for (const auto& c : cases)
    {
        // Each channel holds its own constant, 0.125 for the first (0x1000) and 0.25 for the
        // second (0x2000), so the value found tells which channel it came from. Averaging the two
        // would give 0x1800.
        const auto conv = convertFile (makeAudio (c.fileChannels, 10, [] (int ch, int) { return 0.125f * float (ch + 1); }), 48000, c.stereoSupported);
        ASSERT_TRUE (conv.result.ok);
        SCOPED_TRACE (testing::Message() << c.fileChannels << " channels, stereo device " << c.stereoSupported);
        EXPECT_EQ (conv.header.stereo, c.stereo);
        EXPECT_EQ (sampleAt (conv.bytes, 0), 0x1000); // left channel, not a mix
        if (c.stereo)
            EXPECT_EQ (sampleAt (conv.bytes, 1), 0x2000);
    }
}

TEST (DeviceAudioConversion, ArgumentAndAbortFailures)
{
    std::vector<uint8_t> out;
    DeviceUploadPlan plan;
    bool abort = false;
    EXPECT_EQ (convertAudioFileForDevice (nullptr, true, out, plan, abort, {}).error, "Invalid arguments");
    // A source that exists but has no reader is told apart from a null source by its error text.
    juce::AudioFormatReaderSource withoutReader (nullptr, false);
    EXPECT_EQ (convertAudioFileForDevice (&withoutReader, true, out, plan, abort, {}).error, "Invalid state");
    EXPECT_EQ (readAudioSourceForDevice (nullptr, out, false, 1, 48000, 127, 0, 0, abort, {}).error, "Invalid arguments");

    // The callback only carries abort: its record is all zeros.
    juce::AudioFormatReaderSource source (makeWavReader (makeAudio (1, 300000, [] (int, int) { return 0.1f; }), 48000).release(), true);
    int calls = 0;
    bool zeroRecords = true;
    // The 300000 frames need more than two blocks, so stopping at the second call interrupts the
    // work before its end.
    const auto result = readAudioSourceForDevice (&source, out, false, 300000, 48000, 127, 0, 0, abort, [&] (const ProgressInfo& info, bool& stop) {
        zeroRecords = zeroRecords && info.progress == 0.0f && info.bytesDone == 0 && info.remainingSeconds == 0.0f;
        stop = ++calls == 2;
    });
    // A cancel is a failed result with an empty error, which is how a caller tells it from a real
    // failure.
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (calls, 2);
    EXPECT_TRUE (zeroRecords);
}

TEST (DeviceAudioConversion, FilesTooLongForTheDeviceAreRefused)
{
    // The data length is only declared. JUCE's own WAV format opens the file here because
    // createAudioFileReader would cut the length down to the frames really held, and the limit
    // would not be reached.
    const auto bytes = ferrin::testing::makeWavDeclaringDataLength (0xFFFFFFF0);
    juce::WavAudioFormat wav;
    juce::AudioFormatReaderSource source (wav.createReaderFor (new juce::MemoryInputStream (bytes, true), true), true);
    ASSERT_NE (source.getAudioFormatReader(), nullptr);
    // Makes sure the length is past what a signed 32-bit count can hold, so that the refusal below
    // is tested with a length that needs 64 bits.
    ASSERT_GE (source.getTotalLength(), int64_t (1) << 31);

    std::vector<uint8_t> out;
    DeviceUploadPlan plan;
    bool abort = false;
    EXPECT_EQ (convertAudioFileForDevice (&source, true, out, plan, abort, {}).error, "Maximum file size exceeded");
    EXPECT_TRUE (out.empty());
}

// Uploads a conversion, in effect, and asks whether the file on disk still matches its hash and
// size. 48000 and 47000 Hz keep their rate and match; 44100 Hz is resampled and must not, even
// though hash and size come from that very file.
TEST (DeviceAudioConversion, FileMatchesOnlyWhenConvertedUnchanged)
{
    const auto dir = juce::File::createTempFile ("match");
    ASSERT_TRUE (dir.createDirectory());
    const auto audio = makeAudio (2, 1000, [] (int ch, int f) { return 0.3f * std::sin (f * 0.05f + ch); });

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const double rate : { 48000.0, 47000.0, 44100.0 })
    {
        const auto file = dir.getChildFile (juce::String (rate) + ".wav");
        ASSERT_TRUE (ferrin::testing::writeWavFile (file, audio, rate, 16));

        // What the upload would send: converted for a stereo device.
        juce::AudioFormatReaderSource source (formats.createReaderFor (file), true);
        std::vector<uint8_t> uploaded;
        DeviceUploadPlan plan;
        bool abort = false;
        ASSERT_TRUE (convertAudioFileForDevice (&source, true, uploaded, plan, abort, {}).ok);
        StreamingFileHash hash (uploaded);
        const auto value = hash.getValue();
        // The size compared is 16 less than the hash's byte count; one byte more, or one flipped
        // bit in the hash, must break the match.
        const auto size = hash.getByteCount() - 16;

        const bool unchanged = rate != 44100.0;
        EXPECT_EQ (checkIfFileMatchesHashAndSize (formats, file.getFullPathName(), value, size), unchanged) << rate;
        EXPECT_FALSE (checkIfFileMatchesHashAndSize (formats, file.getFullPathName(), value, size + 1)) << rate;
        EXPECT_FALSE (checkIfFileMatchesHashAndSize (formats, file.getFullPathName(), value ^ 2, size)) << rate;
    }

    // Text under a .wav name and a missing file both have to answer false, since neither gives a
    // reader.
    const auto notAudio = dir.getChildFile ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));
    EXPECT_FALSE (checkIfFileMatchesHashAndSize (formats, notAudio.getFullPathName(), 0x60A568CB, 0));
    EXPECT_FALSE (checkIfFileMatchesHashAndSize (formats, dir.getChildFile ("missing.wav").getFullPathName(), 0x60A568CB, 0));
    dir.deleteRecursively();
}

// A recorder that stops without patching its header leaves sizes of 0xFFFFFFFF: what the file
// holds is converted, not the 24 hours it declares.
TEST (DeviceAudioConversion, AStreamingRecordersWavConvertsWhatItHolds)
{
    const auto second = makeWavBytes (makeAudio (2, 44100, [] (int, int f) { return 0.25f * std::sin (f * 0.01f); }), 44100, 16);
    const auto c = convertBytes (declareWavSizes (second, 0xFFFFFFFF, 0xFFFFFFFF));
    ASSERT_TRUE (c.result.ok) << c.result.error;
    EXPECT_EQ (c.plan.numSamples, 48000);
    // One second at 44100 Hz becomes 48000 stereo frames of 4 bytes, with the loop end on the
    // last.
    EXPECT_EQ (c.header.dataLength, 48000u * 4);
    EXPECT_EQ (c.header.loopEnd, 47999);
}

// Refused before anything is pulled: an empty sample cannot be read back from the device, and a
// file declaring a rate of hundreds of megahertz took minutes and gigabytes for a few bytes.
TEST (DeviceAudioConversion, EmptyAudioAndRatesOutsideTheRangeAreRefused)
{
    for (const auto& c : ferrin::testing::unconvertibleWavs())
    {
        // Counts progress calls; zero shows that the refusal came before the first block.
        int pulls = 0;
        const auto conversion = convertBytes (c.bytes, [&] (const ProgressInfo&, bool&) { ++pulls; });
        EXPECT_EQ (conversion.result.error, "Could not convert the audio: " + c.reason) << c.name;
        EXPECT_TRUE (conversion.bytes.empty()) << c.name;
        EXPECT_EQ (pulls, 0) << c.name;
    }
}

// The cancel is looked at after every block of device audio; at the highest rate taken a block
// pulls 16 times its length from the file, a bounded step whatever the file declares.
TEST (DeviceAudioConversion, AtTheHighestRateACancelStopsAfterOneBlock)
{
    // 16 times the device's 48000 Hz. Four seconds make 192000 device frames, more than one block
    // of 131072, so there is still audio left to skip when the cancel comes.
    constexpr int rate = 768000;
    const auto fourSeconds = makeWavBytes (makeAudio (1, 4 * rate, [] (int, int f) { return 0.25f * std::sin (f * 0.001f); }), rate, 16);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioFormatReaderSource source (createAudioFileReader (formats, std::make_unique<juce::MemoryInputStream> (fourSeconds, false)).release(), true);
    std::vector<uint8_t> out;
    DeviceUploadPlan plan;
    bool abort = false;
    juce::int64 readAtCancel = -1;
    const auto result = convertAudioFileForDevice (&source, true, out, plan, abort, [&] (const ProgressInfo&, bool& stop) {
        readAtCancel = source.getNextReadPosition();
        stop = true;
    });
    EXPECT_FALSE (result.ok);
    // The plan is filled in before the audio is pulled, so it holds the full length even after a
    // cancel.
    EXPECT_EQ (plan.numSamples, 4 * 48000);
    // One block of 131072 device frames, plus the converter's start-up delay of at most a pull.
    EXPECT_GT (readAtCancel, 0);
    // The bound is 2228224 of the file's 3072000 frames, so reading the whole file before looking
    // at the cancel would fail here.
    EXPECT_LE (readAtCancel, 131072 * 16 + 131072);
    // The position has not moved since the callback: nothing more was pulled after the stop.
    EXPECT_EQ (source.getNextReadPosition(), readAtCancel);
}
