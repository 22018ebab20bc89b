#pragma once

#include <cstdint>

namespace norvane::midi_rpc
{
// What older devices take per file chunk, and what is used until a device reports its own size.
inline constexpr int64_t legacyFileChunkSize = 0x8000;

// A device's reported chunk size is used only within this range: 0 would make every chunked
// transfer loop without advancing, and beyond 1 MiB (32 times the legacy size) a chunk no longer
// fits one message with room to spare under the engine transport's 4 MiB message cap; values of
// 2^31 and more would also turn negative in the transfers' signed lengths.
inline constexpr int64_t smallestUsableFileChunkSize = 1;
inline constexpr int64_t largestUsableFileChunkSize = 1024 * 1024;

inline bool isUsableFileChunkSize (uint64_t size)
{
    return size >= static_cast<uint64_t> (smallestUsableFileChunkSize) && size <= static_cast<uint64_t> (largestUsableFileChunkSize);
}
} // namespace norvane::midi_rpc
