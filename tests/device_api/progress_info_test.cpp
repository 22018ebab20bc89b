/*
 * Checks the figures computeProgressInfo derives from the bytes remaining, the total and two
 * points in time. A table with fixed times covers the plain arithmetic and the inputs that would
 * otherwise divide by zero, and a second test omits the end time so that the real clock is read.
 */
#include <gtest/gtest.h>

#include "device_api/progress_info.h"

using namespace norvane::midi_rpc;
using namespace std::chrono_literals;

TEST (ComputeProgressInfo, Cases)
{
    const auto start = std::chrono::steady_clock::time_point (100s);
    const struct
    {
        uint32_t remaining, total;
        std::chrono::nanoseconds elapsed;
        float progress, bytesPerSecond, remainingSeconds;
        uint64_t bytesDone;
    } cases[] = {
        { 1000, 4000, 2s, 0.75f, 1500.0f, 1000.0f / 1500.0f, 3000 },
        { 0, 0, 1s, 1.0f, 0.0f, 1.0f, 0 },           // a total of 0 divides by 1
        { 1000, 4000, 0s, 0.75f, 0.0f, 1.0f, 3000 }, // no time passed: no estimate
        { 4000, 4000, 3s, 0.0f, 0.0f, 1.0f, 0 },     // time passed, nothing moved
        { 0, 4000, 500ms, 1.0f, 8000.0f, 0.0f, 4000 },
    };
    for (const auto& c : cases)
    {
        // The first row traced: 4000 - 1000 = 3000 bytes in 2 s give a progress of 0.75, 1500
        // bytes per second and 1000 / 1500 s to go.
        const auto info = computeProgressInfo (c.remaining, c.total, start, start + c.elapsed);
        SCOPED_TRACE (testing::Message() << c.remaining << "/" << c.total << " after " << c.elapsed.count() << " ns");
        EXPECT_FLOAT_EQ (info.progress, c.progress);
        EXPECT_FLOAT_EQ (info.elapsedSeconds, std::chrono::duration<float> (c.elapsed).count());
        EXPECT_FLOAT_EQ (info.bytesPerSecond, c.bytesPerSecond);
        EXPECT_FLOAT_EQ (info.remainingSeconds, c.remainingSeconds);
        EXPECT_EQ (info.bytesDone, c.bytesDone);
    }
}

TEST (ComputeProgressInfo, ReadsTheSteadyClockByDefault)
{
    const auto start = std::chrono::steady_clock::now() - 1s;
    const auto info = computeProgressInfo (0, 100, start);
    // Only lower bounds hold here, since the clock moves on between the two reads.
    EXPECT_GE (info.elapsedSeconds, 1.0f);
    EXPECT_GT (info.bytesPerSecond, 0.0f);
}
