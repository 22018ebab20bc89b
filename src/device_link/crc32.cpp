#include "device_link/crc32.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

namespace norvane
{
uint32_t computeCrc32 (uint32_t previous, const void* data, size_t length)
{
    // zlib complements on the way in and out exactly as the table loop does, and is far faster.
    auto crc = static_cast<uLong> (previous);
    const auto* bytes = static_cast<const Bytef*> (data);
    while (length > 0)
    {
        const auto step = static_cast<uInt> (std::min<size_t> (length, std::numeric_limits<uInt>::max()));
        crc = crc32 (crc, bytes, step);
        bytes += step;
        length -= step;
    }
    return static_cast<uint32_t> (crc);
}
} // namespace norvane
