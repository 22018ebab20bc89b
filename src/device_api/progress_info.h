#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace norvane::midi_rpc
{
struct ProgressInfo
{
    float progress = 0.0f;
    float bytesPerSecond = 0.0f;
    float elapsedSeconds = 0.0f;
    float remainingSeconds = 0.0f;
    uint64_t bytesDone = 0;
};

// Called between chunks; the callee sets the flag to ask the operation to stop.
using ProgressCallback = std::function<void (const ProgressInfo&, bool&)>;

// `now` is a parameter so that tests can fix the clock.
ProgressInfo computeProgressInfo (uint32_t remaining,
                                  uint32_t total,
                                  std::chrono::steady_clock::time_point start,
                                  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
} // namespace norvane::midi_rpc
