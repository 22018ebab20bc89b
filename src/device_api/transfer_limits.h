#pragma once

#include <algorithm>
#include <cstdint>

namespace norvane::midi_rpc
{
// A chunk answered badly (wrong checksum, empty, no progress) this many times in a row ends the
// transfer: a device stuck in such answers would otherwise hold the job thread for ever. Well
// above the handful of resends a noisy link needs.
inline constexpr int maxConsecutiveChunkRetries = 16;

// A file sample chunk is sent at most this many times in a row before the upload gives up.
inline constexpr int maxSampleChunkAttempts = 4;

// OS images go out in chunks of at most this many bytes.
inline constexpr uint32_t osUpgradeChunkSize = 2048;

// The size a device announces is only a hint for reserving: more arrives in chunks anyway, so a
// false claim costs no more than this.
inline constexpr uint32_t maxAnnouncedSizeReserve = 1024 * 1024;

inline uint32_t reserveForAnnouncedSize (uint32_t announced)
{
    return std::min (announced, maxAnnouncedSizeReserve);
}
} // namespace norvane::midi_rpc
