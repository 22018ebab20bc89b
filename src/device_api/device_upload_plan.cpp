/*
 * Works out what a local audio file becomes on the device: its rate, frame count and loop points,
 * scaled to the device rate if the source is too far from it. readSampleLoop gets the loop from
 * the file's metadata through parseLeadingInt, and planDeviceUpload combines it with rate and
 * length. whyAudioCannotBeConverted is a separate check that returns its refusal as text, empty
 * when there is none.
 */
#include "device_api/device_upload_plan.h"

#include <cmath>
#include <limits>

namespace norvane::midi_rpc
{
namespace
{
int clampToInt (double value)
{
    // Clamped while still a double, since converting an out-of-range double to int is undefined.
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return static_cast<int> (value < lo ? lo : (value > hi ? hi : value));
}

// One correctly rounded division of exact values, so a whole result is never pushed past itself
// by an inexact factor before the ceiling.
int scaleToDeviceRate (int64_t frames, double sourceRate)
{
    // Rounds up: 441 frames at 44100 Hz give exactly 480, and 1 frame gives 2.
    return clampToInt (std::ceil (static_cast<double> (frames) * deviceSampleRate / sourceRate));
}
// Rates as a user reads them: 536918912, not 5.36919e+08.
juce::String wholeHertz (double rate)
{
    // The bound keeps llround within its range; infinities, NaN and huge rates take the plain
    // conversion below.
    if (std::isfinite (rate) && std::abs (rate) < 1.0e15)
        return juce::String (static_cast<juce::int64> (std::llround (rate)));
    return juce::String (rate);
}
} // namespace

bool needsResamplingForDevice (double sourceRate)
{
    return std::abs (sourceRate - deviceSampleRate) > deviceRateTolerance;
}

juce::String whyAudioCannotBeConverted (double sourceRate, int64_t lengthInFrames)
{
    // Negated so that NaN, which fails both comparisons, is refused as well.
    if (! (sourceRate >= lowestSourceRate && sourceRate <= highestSourceRate))
        return "its sample rate of " + wholeHertz (sourceRate) + " Hz is outside " + wholeHertz (lowestSourceRate) + " to " + wholeHertz (highestSourceRate) + " Hz";
    if (lengthInFrames < 1)
        return "the file holds no audio";
    return {};
}

// Reads up to the first character that is not a digit: "12abc" gives 12, and text without a
// leading number gives 0.
int parseLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    int64_t value = 0;
    // One above the largest int, so that -2147483648 can still be reached. Capping at each digit
    // keeps long digit strings from overflowing; a positive value is cut to 2147483647 at the end.
    constexpr int64_t limit = int64_t (std::numeric_limits<int>::max()) + 1;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (limit, value * 10 + (*p - '0'));

    if (negative)
        return static_cast<int> (-value);
    return static_cast<int> (std::min (value, limit - 1));
}

SampleLoop readSampleLoop (const juce::StringPairArray& metadata, int64_t lengthInFrames)
{
    SampleLoop loop;
    loop.loopType = parseLeadingInt (metadata.getValue ("Loop0Type", "127"));
    loop.loopStart = parseLeadingInt (metadata.getValue ("Loop0Start", "0"));
    loop.loopEnd = parseLeadingInt (metadata.getValue ("Loop0End", juce::String (lengthInFrames - 1)));
    return loop;
}

RpcCallResult planDeviceUpload (double sourceRate, int64_t lengthInFrames, const SampleLoop& loop, DeviceUploadPlan& plan)
{
    if (! (sourceRate >= 1.0 && sourceRate < 2147483648.0))
        return { false, "Invalid sample rate" };
    if (lengthInFrames < 0)
        return { false, "Invalid arguments" };
    if (lengthInFrames > std::numeric_limits<int>::max())
        return { false, "Maximum file size exceeded" };

    plan.loop = loop;
    plan.resample = needsResamplingForDevice (sourceRate);
    if (! plan.resample)
    {
        plan.numSamples = static_cast<int> (lengthInFrames);
        plan.sampleRate = std::floor (sourceRate);
        return { true, {} };
    }

    const double frames = std::ceil (static_cast<double> (lengthInFrames) * deviceSampleRate / sourceRate);
    // A length that is too large is refused, while loop points are clamped. `plan` is partly
    // filled by now, so it counts only on success.
    if (frames > std::numeric_limits<int>::max())
        return { false, "Maximum file size exceeded" };

    plan.numSamples = static_cast<int> (frames);
    plan.sampleRate = deviceSampleRate;
    plan.loop.loopStart = scaleToDeviceRate (loop.loopStart, sourceRate);
    plan.loop.loopEnd = scaleToDeviceRate (loop.loopEnd, sourceRate);
    return { true, {} };
}
} // namespace norvane::midi_rpc
