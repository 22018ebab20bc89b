/*
 * Checks how audio is turned into a device's sample file and back: a 64-byte header followed by
 * 16-bit samples, both with the high byte first. header() and concat() build the bytes by hand, so
 * the encoder is compared with an independent layout and the decoder can be fed headers the
 * encoder would refuse. decode() gathers the decoder's many output parameters into one Decoded.
 * The tests cover rounding, size and rate limits, unusable headers, and data that is shorter or
 * longer than its header claims.
 */
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "device_api/device_sample_format.h"
#include "testing/log_capture.h"

using namespace norvane::midi_rpc;

namespace
{
// Builds a header with the stereo flag at byte 1, four 32-bit values from byte 4 to byte 19 and
// the loop type at byte 20; the rest stays zero. The length counts bytes of sample data, not
// frames.
std::vector<uint8_t> header (uint8_t stereo, uint32_t length, uint32_t rate, uint32_t loopStart, uint32_t loopEnd, uint8_t loopType)
{
    std::vector<uint8_t> h (64, 0);
    auto put = [&] (size_t at, uint32_t v) {
        // The shift runs 24, 16, 8, 0, so 48000, which is 0xBB80, is stored as 00 00 BB 80.
        for (int i = 0; i < 4; ++i)
            h[at + size_t (i)] = uint8_t (v >> (24 - 8 * i));
    };
    h[1] = stereo;
    put (4, length);
    put (8, rate);
    put (12, loopStart);
    put (16, loopEnd);
    h[20] = loopType;
    return h;
}

// The first vector is taken by value, so the caller's copy stays as it was.
std::vector<uint8_t> concat (std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

struct Decoded
{
    RpcCallResult result;
    std::vector<int16_t> samples;
    bool stereo = false;
    // The -1 marks a value the decoder has not written, since 0 would be a plausible result for
    // several of these.
    int numSamples = -1, sampleRate = -1, loopType = -1, loopStart = -1, loopEnd = -1;
};

Decoded decode (const std::vector<uint8_t>& bytes)
{
    Decoded d;
    d.result = decodeDeviceSample (bytes, d.samples, d.stereo, d.numSamples, d.sampleRate, d.loopType, d.loopStart, d.loopEnd);
    return d;
}
} // namespace

TEST (DeviceSampleFormat, FloatToSampleClampsAndFloors)
{
    // The scale is 32768, rounded down and not toward zero: 0.5 gives 16384 or 0x4000, and
    // -0.00001 gives -0.33, which floors to -1 or 0xFFFF. A 1.0 would give 32768, one past the
    // largest int16_t, so it is clamped to 0x7FFF.
    const struct
    {
        float in;
        uint16_t out;
    } cases[] = {
        { 0.0f, 0x0000 },
        { 0.5f, 0x4000 },
        { -1.0f, 0x8000 },
        { -7.0f, 0x8000 },
        { 1.0f, 0x7FFF },
        { 3.0f, 0x7FFF },
        { 0.99999988f, 0x7FFF },
        { -0.00001f, 0xFFFF },
        { -0.5f, 0xC000 },
        { std::nextafter (0.0f, 1.0f), 0x0000 },
    };
    // The cast compares bit patterns, so negative samples can be written as hex in the table.
    for (const auto& c : cases)
        EXPECT_EQ (static_cast<uint16_t> (floatToDeviceSample (c.in)), c.out) << c.in;
}

TEST (DeviceSampleFormat, EncodesThreeFrameMonoSample)
{
    std::vector<uint8_t> out { 0xAA }; // cleared first
    // Three mono frames of two bytes make the length 6. The sample 16384 is written as 40 00 and
    // -32768 as 80 00.
    const auto result = encodeAudioBufferForDevice ({ 0, 16384, -32768 }, out, false, 3, 48000.0, 127, 0, 2);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (out, concat (header (0, 6, 48000, 0, 2, 127), { 0x00, 0x00, 0x40, 0x00, 0x80, 0x00 }));
}

TEST (DeviceSampleFormat, EncodesStereoInterleavedLeftFirstWithLoop)
{
    std::vector<uint8_t> out;
    // The input already alternates left and right, and that order is kept. Two frames of two
    // channels with two bytes each make the length 8, and -2 is written as FF FE.
    ASSERT_TRUE (encodeAudioBufferForDevice ({ 1, -2, 0x1234, 0x7FFF }, out, true, 2, 44100.9, 3, 7, -1).ok);
    // The rate keeps its integer part; a loop end of -1 is written as its 32-bit pattern.
    EXPECT_EQ (out, concat (header (1, 8, 44100, 7, 0xFFFFFFFF, 3), { 0x00, 0x01, 0xFF, 0xFE, 0x12, 0x34, 0x7F, 0xFF }));
}

TEST (DeviceSampleFormat, RefusesShapesBeyondTheLimitOrWithoutRate)
{
    // The limit applies to sample bytes without the header: 16777216 stereo frames of 4 bytes and
    // 33554432 mono frames of 2 bytes are both exactly 64 MiB. A rate must be at least 1 and fit
    // in the header's 32 bits, which 5e9 does not.
    const struct
    {
        const char* name;
        int numSamples;
        bool stereo;
        double rate;
        bool ok;
        const char* error;
    } cases[] = {
        { "64 MiB of stereo", 16777216, true, 48000, true, "" },
        { "one stereo frame more", 16777217, true, 48000, false, "Maximum file size exceeded" },
        { "64 MiB of mono", 33554432, false, 48000, true, "" },
        { "one mono frame more", 33554433, false, 48000, false, "Maximum file size exceeded" },
        // 2^30 stereo frames are 2^32 bytes: zero in 32-bit arithmetic.
        { "2^30 stereo frames", 1 << 30, true, 48000, false, "Maximum file size exceeded" },
        { "largest frame count", INT_MAX, true, 48000, false, "Maximum file size exceeded" },
        { "negative frame count", -1, false, 48000, false, "Invalid arguments" },
        { "rate 0", 3, false, 0.0, false, "Invalid sample rate" },
        { "negative rate", 3, false, -48000.0, false, "Invalid sample rate" },
        { "rate below 1 Hz", 3, false, 0.5, false, "Invalid sample rate" },
        { "rate not a number", 3, false, std::nan (""), false, "Invalid sample rate" },
        { "rate past 32 bits", 3, false, 5e9, false, "Invalid sample rate" },
    };
    for (const auto& c : cases)
    {
        int64_t length = -1;
        const auto result = checkDeviceSampleShape (c.numSamples, c.stereo, c.rate, length);
        EXPECT_EQ (result.ok, c.ok) << c.name;
        EXPECT_EQ (result.error, juce::String (c.error)) << c.name;
    }

    // The encoder itself at the boundary.
    std::vector<int16_t> samples (33554434, 1);
    // The vector holds 33554434 samples, enough for 16777217 stereo frames, so the refusal below
    // comes from the size limit and not from a shortage of samples. The accepted call needs two
    // fewer, which shows that extra input samples are tolerated.
    std::vector<uint8_t> out;
    EXPECT_TRUE (encodeAudioBufferForDevice (samples, out, true, 16777216, 48000, 127, 0, 0).ok);
    EXPECT_EQ (out.size(), 64u + 0x4000000u);
    // Emptied so that the last check proves the refused call wrote nothing.
    out.clear();
    EXPECT_EQ (encodeAudioBufferForDevice (samples, out, true, 16777217, 48000, 127, 0, 0).error, "Maximum file size exceeded");
    EXPECT_TRUE (out.empty());
}

TEST (DeviceSampleFormat, EncodeRefusesTooFewSamples)
{
    std::vector<uint8_t> out;
    // Two stereo frames need four samples and only three are given.
    const auto result = encodeAudioBufferForDevice ({ 1, 2, 3 }, out, true, 2, 48000, 127, 0, 1);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Invalid arguments");
}

TEST (DeviceSampleFormat, DecodeKeepsHeaderValuesAndRate)
{
    const std::vector<int16_t> samples { 0, -1, 32767, -32768, 0x1234, 5 };
    // The same six samples serve as six mono frames or as three stereo frames, so only the frame
    // count and the flag may differ after decoding.
    for (const bool stereo : { false, true })
    {
        std::vector<uint8_t> bytes;
        const int frames = stereo ? 3 : 6;
        // The loop type 0x85 is above 127 and would come back negative if its byte were read as
        // signed.
        ASSERT_TRUE (encodeAudioBufferForDevice (samples, bytes, stereo, frames, 47000.0, 0x85, 12, 34).ok);
        const auto d = decode (bytes);
        ASSERT_TRUE (d.result.ok) << d.result.error;
        EXPECT_EQ (d.samples, samples);
        EXPECT_EQ (d.stereo, stereo);
        EXPECT_EQ (d.numSamples, frames);
        EXPECT_EQ (d.sampleRate, 47000); // not 48000: the sample must keep its pitch
        EXPECT_EQ (d.loopType, 0x85);
        EXPECT_EQ (d.loopStart, 12);
        EXPECT_EQ (d.loopEnd, 34);
    }
}

TEST (DeviceSampleFormat, DecodeRefusesUnusableHeaders)
{
    // 63 bytes is one short of a header, and 0x4000001 is one byte past the limit. The oversized
    // lengths come with no data at all, so the header alone must be enough to refuse them. As
    // signed 32-bit numbers, 0xFFFFFFFF and 0x80000000 would be negative.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        { "empty file", {}, "Sample file too short for its header" },
        { "63 bytes", std::vector<uint8_t> (63, 0), "Sample file too short for its header" },
        { "length past 64 MiB", header (0, 0x4000001, 48000, 0, 0, 0), "Maximum file size exceeded" },
        { "length of 4 GiB", header (1, 0xFFFFFFFF, 48000, 0, 0, 0), "Maximum file size exceeded" },
        { "rate 0", concat (header (0, 2, 0, 0, 0, 0), { 1, 2 }), "Invalid sample rate" },
        { "negative rate", concat (header (0, 2, 0x80000000, 0, 0, 0), { 1, 2 }), "Invalid sample rate" },
    };
    for (const auto& c : cases)
    {
        // A fresh capture for each case ties the single expected log line to that case.
        ferrin::testing::ScopedLogCapture log;
        const auto d = decode (c.bytes);
        EXPECT_FALSE (d.result.ok) << c.name;
        EXPECT_EQ (d.result.error, juce::String (c.error)) << c.name;
        EXPECT_TRUE (d.samples.empty()) << c.name;
        EXPECT_EQ (log.sink().lines().size(), 1u) << c.name;
    }
}

TEST (DeviceSampleFormat, DecodePadsShortDataWithSilenceAndKeepsSurplus)
{
    const std::string corrupt = "File is corrupt on device! SampleHeader indicates numSamples=";
    {
        // Stereo header for 3 frames; 1.5 frames arrived: the partial frame keeps its left sample.
        ferrin::testing::ScopedLogCapture log;
        // The header's 12 bytes are three frames of 4 bytes, while the 6 bytes that follow hold
        // three samples. Whole frames are what the log counts, hence 1, and three zeros fill the
        // vector up to six samples.
        const auto d = decode (concat (header (1, 12, 48000, 0, 2, 127), { 0x00, 0x01, 0x00, 0x02, 0x00, 0x03 }));
        ASSERT_TRUE (d.result.ok);
        EXPECT_EQ (d.numSamples, 3);
        EXPECT_EQ (d.samples, (std::vector<int16_t> { 1, 2, 3, 0, 0, 0 }));
        EXPECT_EQ (log.count (corrupt + "3, but actual numSamples=1"), 1);
    }
    {
        // More samples than the header says: none is dropped.
        ferrin::testing::ScopedLogCapture log;
        // A length of 2 is one mono sample, yet all three that arrived are returned.
        const auto d = decode (concat (header (0, 2, 48000, 0, 0, 127), { 0x00, 0x01, 0x00, 0x02, 0x00, 0x03 }));
        ASSERT_TRUE (d.result.ok);
        EXPECT_EQ (d.samples, (std::vector<int16_t> { 1, 2, 3 }));
        EXPECT_EQ (log.count (corrupt + "1, but actual numSamples=3"), 2);
    }
    {
        // A header claiming 64 MiB over 2 received bytes: silence is added only up to a small cap.
        ferrin::testing::ScopedLogCapture log;
        const auto d = decode (concat (header (0, 0x4000000, 48000, 0, 0, 127), { 0x7F, 0xFF }));
        ASSERT_TRUE (d.result.ok);
        EXPECT_EQ (d.samples.front(), 0x7FFF);
        // The cap is in bytes, so the 2 received bytes plus the cap, halved, give the number of
        // samples. The frame count must shrink to match, or a caller would read past the end of
        // the vector.
        EXPECT_EQ (d.samples.size(), size_t (2 + maxDeviceSampleSilencePadBytes) / 2);
        EXPECT_EQ (d.numSamples, static_cast<int> (d.samples.size()));
        EXPECT_EQ (log.count (corrupt + "33554432, but actual numSamples=1"), 1);
    }
}
