/*
 * Checks the arithmetic that decides how audio is sent to a device running at 48000 Hz: whether it
 * must be resampled, how long it then is, and where its loop falls. Sampler metadata yields a
 * loop, planDeviceUpload turns rate, length and loop into a plan or an error, and a separate check
 * words the reason for turning audio down. The tests are tables of inputs and expected values and
 * share no state, so a row can be added without touching another test.
 */
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "device_api/device_upload_plan.h"

using namespace norvane::midi_rpc;

TEST (DeviceUploadPlan, ResamplesOnlyRatesMoreThan1000HzFromTheDeviceRate)
{
    // The tolerance includes both its ends: 47000 and 49000 are exactly 1000 Hz away and are kept,
    // while 46999.99 is already resampled. The rate must therefore not be rounded before it is
    // compared.
    const struct
    {
        double rate;
        bool resample;
    } cases[] = { { 48000, false }, { 47000, false }, { 49000, false }, { 47000.5, false }, { 46999, true }, { 46999.99, true }, { 49001, true }, { 44100, true }, { 96000, true }, { 8000, true } };
    for (const auto& c : cases)
        EXPECT_EQ (needsResamplingForDevice (c.rate), c.resample) << c.rate;
}

TEST (DeviceUploadPlan, ScalesLengthAndLoopToTheDeviceRate)
{
    // Converted lengths and loop points round up: 3 frames at 22050 Hz make 3 * 48000 / 22050 =
    // 6.53, so 7, and loop end 2 makes 4.35, so 5, where rounding to nearest would give 4. An
    // empty sample's loop end of -1 is scaled like the others: -1 * 48000 / 8000 = -6.
    const struct
    {
        double rate;
        int64_t length;
        int loopStart, loopEnd;
        bool resample;
        int numSamples;
        double planRate;
        int planLoopStart, planLoopEnd;
    } cases[] = {
        { 44100, 44100, 100, 44099, true, 48000, 48000, 109, 47999 },
        { 96000, 96001, 101, 96000, true, 48001, 48000, 51, 48000 },
        { 22050, 3, 0, 2, true, 7, 48000, 0, 5 },
        { 47000, 47000, 5, 46999, false, 47000, 47000, 5, 46999 }, // kept as it is, rate and all
        { 48999.7, 10, 1, 9, false, 10, 48999, 1, 9 },             // the header keeps whole hertz
        { 46999, 46999, 0, 46998, true, 48000, 48000, 0, 47999 },
        { 8000, 0, 0, -1, true, 0, 48000, 0, -6 },
    };
    for (const auto& c : cases)
    {
        DeviceUploadPlan plan;
        const auto result = planDeviceUpload (c.rate, c.length, { 127, c.loopStart, c.loopEnd }, plan);
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.length << " frames");
        ASSERT_TRUE (result.ok) << result.error;
        EXPECT_EQ (plan.resample, c.resample);
        EXPECT_EQ (plan.numSamples, c.numSamples);
        EXPECT_EQ (plan.sampleRate, c.planRate);
        EXPECT_EQ (plan.loop.loopType, 127);
        EXPECT_EQ (plan.loop.loopStart, c.planLoopStart);
        EXPECT_EQ (plan.loop.loopEnd, c.planLoopEnd);
    }
}

TEST (DeviceUploadPlan, RefusesRatesAndLengthsThatCannotBeConverted)
{
    // 2^31 frames at 48000 Hz need no resampling, yet are one past INT_MAX, so the limit holds on
    // the unscaled path too. The texts tell the refusals apart: a negative length is an argument
    // error, not a size error.
    const struct
    {
        const char* name;
        double rate;
        int64_t length;
        const char* error;
    } cases[] = {
        { "rate 0", 0.0, 100, "Invalid sample rate" },
        { "negative rate", -44100.0, 100, "Invalid sample rate" },
        { "2^31 frames", 48000, int64_t (1) << 31, "Maximum file size exceeded" },
        { "2^40 frames", 44100, int64_t (1) << 40, "Maximum file size exceeded" },
        { "negative length", 48000, -1, "Invalid arguments" },
        // Fits an int at the source rate, but not once upsampled.
        { "upsampled past 2^31", 8000, INT_MAX, "Maximum file size exceeded" },
    };
    for (const auto& c : cases)
    {
        DeviceUploadPlan plan;
        const auto result = planDeviceUpload (c.rate, c.length, {}, plan);
        EXPECT_FALSE (result.ok) << c.name;
        EXPECT_EQ (result.error, juce::String (c.error)) << c.name;
    }
}

TEST (DeviceUploadPlan, ReadsTheLoopFromSamplerMetadata)
{
    // Parsing starts at the very first character and ends at the first that is no digit, so " 12"
    // gives 0 and "123abc" gives 123. A number too large is held at the int limit; wrapped,
    // 4294967295 would become -1.
    const struct
    {
        const char* text;
        int value;
    } numbers[] = { { "123", 123 }, { "123abc", 123 }, { "-5", -5 }, { "+7", 7 }, { "abc", 0 }, { "", 0 }, { " 12", 0 }, { "-", 0 }, { "4294967295", INT_MAX }, { "-99999999999999999999", INT_MIN }, { "2147483647", INT_MAX } };
    for (const auto& n : numbers)
        EXPECT_EQ (parseLeadingInt (n.text), n.value) << n.text;

    // Without metadata the loop spans the whole sample: its end is the index of the last frame,
    // 44100 - 1.
    const auto defaults = readSampleLoop ({}, 44100);
    EXPECT_EQ (defaults.loopType, 127);
    EXPECT_EQ (defaults.loopStart, 0);
    EXPECT_EQ (defaults.loopEnd, 44099);

    // juce::StringPairArray ignores case in its keys by default, so these three spellings are
    // found like any other.
    juce::StringPairArray metadata;
    metadata.set ("loop0type", "1");
    metadata.set ("LOOP0START", "100");
    metadata.set ("Loop0End", "200 frames");
    const auto loop = readSampleLoop (metadata, 44100);
    EXPECT_EQ (loop.loopType, 1);
    EXPECT_EQ (loop.loopStart, 100);
    EXPECT_EQ (loop.loopEnd, 200);
}

// A file that holds nothing cannot come back from the device, and a declared rate far off the device
// rate costs what it declares: both are refused with a reason a user can act on.
TEST (DeviceUploadPlan, RefusesEmptyAudioAndRatesOutsideTheConvertedRange)
{
    const struct
    {
        double rate;
        int64_t frames;
        const char* reason;
    } cases[] = {
        { 1000, 1, "" },
        { 44100, 48000, "" },
        { 768000, 1, "" },
        { 999, 48000, "its sample rate of 999 Hz is outside 1000 to 768000 Hz" },
        { 768001, 48000, "its sample rate of 768001 Hz is outside 1000 to 768000 Hz" },
        { 536918912, 4, "its sample rate of 536918912 Hz is outside 1000 to 768000 Hz" },
        { 2147483647, 4, "its sample rate of 2147483647 Hz is outside 1000 to 768000 Hz" },
        { 0, 4, "its sample rate of 0 Hz is outside 1000 to 768000 Hz" },
        { 48000, 0, "the file holds no audio" },
        { 48000, -1, "the file holds no audio" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (whyAudioCannotBeConverted (c.rate, c.frames), juce::String (c.reason)) << c.rate << " Hz, " << c.frames << " frames";
    // NaN compares false with both limits, so a test for "below or above the range" would let it
    // through. How NaN prints is left open, hence the check of the prefix alone.
    EXPECT_TRUE (whyAudioCannotBeConverted (std::nan (""), 4).startsWith ("its sample rate of "));
}
