/*
 * Hashes a byte stream in 12-byte groups, each added as three big-endian words to a three-word
 * state and then mixed. update gathers bytes in a block and mixes it once more arrive; getValue
 * appends 16 zero bytes, mixes the groups still held and finishes with the last 1 to 12 bytes. How
 * the input is split between update calls does not affect the result. All content must be added
 * before getValue, which fixes the value.
 */
#include "device_api/streaming_file_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace norvane::midi_rpc
{
namespace
{
uint32_t readBigEndian32 (const uint8_t* p)
{
    return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | uint32_t (p[3]);
}

// Each step uses the results of earlier ones and wraps at 32 bits, so changing the order or a
// rotation count changes the hashes.
void mix (uint32_t& a, uint32_t& b, uint32_t& c)
{
    a -= c;
    a ^= std::rotl (c, 4);
    c += b;
    b -= a;
    b ^= std::rotl (a, 6);
    a += c;
    c -= b;
    c ^= std::rotl (b, 8);
    b += a;
    a -= c;
    a ^= std::rotl (c, 16);
    c += b;
    b -= a;
    b ^= std::rotl (a, 19);
    a += c;
    c -= b;
    c ^= std::rotl (b, 4);
    b += a;
}

void finalMix (uint32_t& a, uint32_t& b, uint32_t& c)
{
    c ^= b;
    c -= std::rotl (b, 14);
    a ^= c;
    a -= std::rotl (c, 11);
    b ^= a;
    b -= std::rotl (a, 25);
    c ^= b;
    c -= std::rotl (b, 16);
    a ^= c;
    a -= std::rotl (c, 4);
    b ^= a;
    b -= std::rotl (a, 14);
    c ^= b;
    c -= std::rotl (b, 24);
}
} // namespace

StreamingFileHash::StreamingFileHash (const std::vector<uint8_t>& bytes)
{
    if (! bytes.empty())
        update (bytes.data(), static_cast<int> (bytes.size()));
}

void StreamingFileHash::mixGroups (const uint8_t* bytes, int groups)
{
    for (int g = 0; g < groups; ++g, bytes += 12)
    {
        a += readBigEndian32 (bytes);
        b += readBigEndian32 (bytes + 4);
        c += readBigEndian32 (bytes + 8);
        mix (a, b, c);
    }
}

void StreamingFileHash::update (const void* data, int length)
{
    if (length <= 0)
        return;

    byteCount += static_cast<uint32_t> (length);
    auto bytes = static_cast<const uint8_t*> (data);

    // The block is mixed only once more bytes follow it, so it always holds the possible tail.
    while (buffered + length > blockSize)
    {
        // With 1201 bytes the first 1200 are mixed as 100 groups and 1 byte stays; with exactly
        // 1200 all of them stay.
        const int fill = blockSize - buffered;
        std::memcpy (block.data() + buffered, bytes, static_cast<size_t> (fill));
        mixGroups (block.data(), blockSize / 12);
        buffered = 0;
        bytes += fill;
        length -= fill;
    }

    std::memcpy (block.data() + buffered, bytes, static_cast<size_t> (length));
    buffered += length;
}

uint32_t StreamingFileHash::getValue()
{
    if (finished)
        return value;

    const uint8_t zeros[16] {};
    update (zeros, sizeof (zeros));

    // 5 content bytes make 21 with the zeros: (21 - 1) / 12 = 1 group, leaving 9 for the tail. 24
    // bytes also give 1 group and leave a full 12.
    const int groups = (buffered - 1) / 12; // groups while more than 12 bytes remain
    mixGroups (block.data(), groups);

    uint8_t tail[12] {};
    std::memcpy (tail, block.data() + groups * 12, static_cast<size_t> (buffered - groups * 12));
    // Zero padding makes the "only if more than 4 / 8 bytes were left" additions add nothing.
    a += readBigEndian32 (tail);
    b += readBigEndian32 (tail + 4);
    c += readBigEndian32 (tail + 8);
    finalMix (a, b, c);

    // The lowest bit is forced on, so a finished hash is never 0.
    value = c | 1u;
    finished = true;
    return value;
}
} // namespace norvane::midi_rpc
