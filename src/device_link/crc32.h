#pragma once

#include <cstddef>
#include <cstdint>

namespace norvane
{
// Reflected CRC-32 (polynomial 0xEDB88320) continuing from `previous`. Callers pass 0xFFFFFFFF,
// which makes it zlib's crc32 started from 0xFFFFFFFF rather than from 0.
uint32_t computeCrc32 (uint32_t previous, const void* data, size_t length);
} // namespace norvane
