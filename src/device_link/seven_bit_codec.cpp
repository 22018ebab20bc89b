#include "device_link/seven_bit_codec.h"

#include <algorithm>
#include <cstring>

#include <juce_core/juce_core.h>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
// Packs one group of 1..7 bytes into out; returns the bytes produced (n + 1).
inline int packGroup (const uint8_t* in, int n, uint8_t* out)
{
    uint8_t top = 0;
    for (int i = 0; i < n; ++i)
    {
        top |= static_cast<uint8_t> ((in[i] >> 7) << (6 - i));
        out[i + 1] = in[i] & 0x7F;
    }
    out[0] = top;
    return n + 1;
}

// A full group packed with word operations: the seven top bits are gathered by one multiply.
// Reads 8 input bytes (the 8th is ignored), so the caller keeps one byte of input in hand.
inline void packFullGroup (const uint8_t* in, uint8_t* out)
{
    uint64_t word;
    std::memcpy (&word, in, 8);
    word = juce::ByteOrder::swapIfBigEndian (word) & 0x00FFFFFFFFFFFFFFull;
    const uint64_t topBits = (word >> 7) & 0x0001010101010101ull;
    const auto top = static_cast<uint64_t> (((topBits * 0x8040201008040201ull) >> 57) & 0x7F);
    const uint64_t packed = ((word & 0x007F7F7F7F7F7F7Full) << 8) | top;
    const uint64_t stored = juce::ByteOrder::swapIfBigEndian (packed);
    std::memcpy (out, &stored, 8);
}

#if defined(__SSE2__)
// Bit-reversal of 7 bits: movemask gives byte i's top bit in bit i, the format wants it in bit 6 - i.
struct Reverse7Table
{
    uint8_t values[128];
    constexpr Reverse7Table() : values()
    {
        for (int m = 0; m < 128; ++m)
        {
            int r = 0;
            for (int i = 0; i < 7; ++i)
                r |= ((m >> i) & 1) << (6 - i);
            values[m] = static_cast<uint8_t> (r);
        }
    }
};
constexpr Reverse7Table reverse7;

// Two full groups at once: 14 bytes in (16 read), 16 bytes out.
inline void packTwoGroups (const uint8_t* in, uint8_t* out)
{
    const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in));
    const int bits = _mm_movemask_epi8 (v);
    const __m128i data = _mm_and_si128 (v, _mm_set1_epi8 (0x7F));
    // First group moves up one byte, the second two, leaving room for each group's top byte.
    const __m128i first = _mm_slli_si128 (data, 1);
    const __m128i second = _mm_slli_si128 (data, 2);
    __m128i packed = _mm_castpd_si128 (_mm_move_sd (_mm_castsi128_pd (second), _mm_castsi128_pd (first)));
    packed = _mm_and_si128 (packed, _mm_set_epi64x (static_cast<long long> (0xFFFFFFFFFFFFFF00ull), static_cast<long long> (0xFFFFFFFFFFFFFF00ull)));
    packed = _mm_or_si128 (packed, _mm_set_epi64x (reverse7.values[(bits >> 7) & 0x7F], reverse7.values[bits & 0x7F]));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), packed);
}
#endif

// For each value of a group's first byte, the bit-7 pattern it gives the group's seven bytes.
struct TopBitTable
{
    uint64_t masks[128];
    constexpr TopBitTable() : masks()
    {
        for (int m = 0; m < 128; ++m)
        {
            uint64_t mask = 0;
            for (int i = 0; i < 7; ++i)
                if ((m >> (6 - i)) & 1)
                    mask |= uint64_t { 0x80 } << (8 * i);
            masks[m] = mask;
        }
    }
};
constexpr TopBitTable topBitTable;

// Unpacks a full group of 8 packed bytes into 7 bytes; writes 8 (the caller leaves room for one more).
inline void unpackFullGroup (const uint8_t* in, uint8_t* out)
{
    uint64_t word;
    std::memcpy (&word, in, 8);
    word = juce::ByteOrder::swapIfBigEndian (word);
    const uint64_t bytes = ((word >> 8) & 0x007F7F7F7F7F7F7Full) | topBitTable.masks[word & 0x7F];
    const uint64_t stored = juce::ByteOrder::swapIfBigEndian (bytes);
    std::memcpy (out, &stored, 8);
}
} // namespace

int encodeSevenBitGroups (const uint8_t* data, Norvane::AbstractOutputStream& target, int length)
{
    // Packed into a local buffer and handed over in blocks: one call per 128 groups instead of
    // one per byte keeps packing close to the speed of a plain copy.
    constexpr int groupsPerBlock = 128;
    uint8_t block[groupsPerBlock * 8];
    int written = 0;
    int pos = 0;

    // Word-wise groups need 8 readable bytes each, so they stop while at least 8 remain.
    while (length - pos >= 8)
    {
        const int groups = std::min (groupsPerBlock, (length - pos - 1) / 7);
        int g = 0;
#if defined(__SSE2__)
        // Pairs read 16 bytes for 14, so they need two bytes in hand past the pair.
        for (; g + 1 < groups && pos + 7 * g + 16 <= length; g += 2)
            packTwoGroups (data + pos + 7 * g, block + 8 * g);
#endif
        for (; g < groups; ++g)
            packFullGroup (data + pos + 7 * g, block + 8 * g);
        target.write (block, 8 * groups);
        written += 8 * groups;
        pos += 7 * groups;
    }

    int filled = 0;
    for (; pos < length; pos += 7)
        filled += packGroup (data + pos, std::min (7, length - pos), block + filled);
    if (filled > 0)
        target.write (block, filled);
    return written + filled;
}

std::vector<uint8_t> decodeSevenBitGroups (const uint8_t* packed, int count)
{
    std::vector<uint8_t> out;
    if (count <= 0)
        return out;
    const auto size = static_cast<size_t> (count - (count + 7) / 8);
    out.resize (size + 8); // room for the last full group's spare byte
    auto* dest = out.data();
    int pos = 0;
    for (; count - pos >= 8; pos += 8, dest += 7)
        unpackFullGroup (packed + pos, dest);
    if (pos < count)
    {
        const uint8_t top = packed[pos];
        for (int i = 0; i < count - pos - 1; ++i)
            *dest++ = static_cast<uint8_t> (packed[pos + 1 + i] | (((top >> (6 - i)) & 1) << 7));
    }
    out.resize (size);
    return out;
}

SevenBitEncoderAdapterStream::SevenBitEncoderAdapterStream (Norvane::AbstractOutputStream& t, int size)
    : chunkSize (std::max (1, size)), target (&t)
{
    buffer.reserve (static_cast<size_t> (chunkSize));
}

SevenBitEncoderAdapterStream::~SevenBitEncoderAdapterStream() { flush(); }

bool SevenBitEncoderAdapterStream::write (uint8_t byte)
{
    buffer.push_back (byte);
    if (static_cast<int> (buffer.size()) >= chunkSize)
        flush();
    return true;
}

bool SevenBitEncoderAdapterStream::write (const void* data, int length)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    while (length > 0)
    {
        const int room = chunkSize - static_cast<int> (buffer.size());
        const int take = std::min (room, length);
        buffer.insert (buffer.end(), bytes, bytes + take);
        bytes += take;
        length -= take;
        if (static_cast<int> (buffer.size()) >= chunkSize)
            flush();
    }
    return true;
}

bool SevenBitEncoderAdapterStream::flush()
{
    if (! buffer.empty())
    {
        encodeSevenBitGroups (buffer.data(), *target, static_cast<int> (buffer.size()));
        buffer.clear();
    }
    return true;
}
