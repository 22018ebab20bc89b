/*
 * Turns a count of bytes left into a progress fraction, an average speed and an estimate of the
 * time left.
 */
#include "device_api/progress_info.h"

#include <algorithm>

namespace norvane::midi_rpc
{
ProgressInfo computeProgressInfo (uint32_t remaining,
                                  uint32_t total,
                                  std::chrono::steady_clock::time_point start,
                                  std::chrono::steady_clock::time_point now)
{
    ProgressInfo info;
    const auto done = total - remaining;
    // 250 left of 1000 gives 0.75; the divisor is at least 1, so 0 of 0 gives 1.0.
    info.progress = 1.0f - static_cast<float> (static_cast<int32_t> (remaining)) / std::max (1.0f, static_cast<float> (total));

    const int64_t elapsedNs = std::chrono::duration_cast<std::chrono::nanoseconds> (now - start).count();
    info.elapsedSeconds = static_cast<float> (elapsedNs) / 1000000000.0f;

    if (info.elapsedSeconds > 0.0f)
    {
        info.bytesPerSecond = static_cast<float> (done) / info.elapsedSeconds;
        // 750 bytes done in 3 s is 250 per second, so 250 left take 1 s.
        info.remainingSeconds = info.bytesPerSecond > 0.0f ? static_cast<float> (remaining) / info.bytesPerSecond : 1.0f;
    }
    else
    {
        info.bytesPerSecond = 0.0f;
        info.remainingSeconds = 1.0f;
    }

    info.bytesDone = done;
    return info;
}
} // namespace norvane::midi_rpc
