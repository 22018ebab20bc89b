#include "device_link/seven_bit_codec.h"

#include <algorithm>
#include <cstring>

#include <juce_core/juce_core.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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

#if defined(__x86_64__) || defined(__i386__)
#define FERRIN_HAS_AVX2_CODEC 1
// Four full groups at once: 28 bytes in (30 read), 32 bytes out. Each 128-bit lane holds two
// groups; one shuffle spreads their bytes to their packed places, a second reverses each group so
// that movemask yields every group's top byte ready-made, and a zero extension puts those four
// bytes at the head of their groups.
__attribute__ ((target ("avx2"))) int packGroupsAvx2 (const uint8_t* in, int groups, uint8_t* out)
{
    const __m256i spread = _mm256_setr_epi8 (-1, 0, 1, 2, 3, 4, 5, 6, -1, 7, 8, 9, 10, 11, 12, 13,
                                             -1, 0, 1, 2, 3, 4, 5, 6, -1, 7, 8, 9, 10, 11, 12, 13);
    const __m256i reverse = _mm256_setr_epi8 (6, 5, 4, 3, 2, 1, 0, -1, 13, 12, 11, 10, 9, 8, 7, -1,
                                              6, 5, 4, 3, 2, 1, 0, -1, 13, 12, 11, 10, 9, 8, 7, -1);
    const __m256i low7 = _mm256_set1_epi8 (0x7F);
    int g = 0;
    for (; g + 4 <= groups; g += 4, in += 28, out += 32)
    {
        const __m256i v = _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (in))),
                                                   _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + 14)), 1);
        const __m256i data = _mm256_and_si256 (_mm256_shuffle_epi8 (v, spread), low7);
        const auto tops = static_cast<uint32_t> (_mm256_movemask_epi8 (_mm256_shuffle_epi8 (v, reverse)));
        const __m256i heads = _mm256_cvtepu8_epi64 (_mm_cvtsi32_si128 (static_cast<int> (tops)));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out), _mm256_or_si256 (data, heads));
    }
    return g;
}

// Four full groups at once: 32 packed bytes in, 28 bytes out (30 written; the caller leaves room).
// Each group's first byte is spread over its seven bytes and tested bit by bit for their top bits.
__attribute__ ((target ("avx2"))) int unpackGroupsAvx2 (const uint8_t* in, int groups, uint8_t* out)
{
    const __m256i spreadTop = _mm256_setr_epi8 (0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, -1, -1,
                                                0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, -1, -1);
    const __m256i bitOfByte = _mm256_setr_epi8 (0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0, 0,
                                                0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0, 0);
    const __m256i gather = _mm256_setr_epi8 (1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, -1, -1,
                                             1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, -1, -1);
    const __m256i topBit = _mm256_setr_epi8 (-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 0, 0,
                                             -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 0, 0);
    int g = 0;
    for (; g + 4 <= groups; g += 4, in += 32, out += 28)
    {
        const __m256i v = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in));
        const __m256i tested = _mm256_and_si256 (_mm256_shuffle_epi8 (v, spreadTop), bitOfByte);
        const __m256i tops = _mm256_and_si256 (_mm256_cmpeq_epi8 (tested, bitOfByte), topBit);
        const __m256i bytes = _mm256_or_si256 (_mm256_shuffle_epi8 (v, gather), tops);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), _mm256_castsi256_si128 (bytes));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 14), _mm256_extracti128_si256 (bytes, 1));
    }
    return g;
}

bool cpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports ("avx2");
    return has;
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
#if FERRIN_HAS_AVX2_CODEC
        // Quads read 30 bytes for 28, so they need two bytes in hand past the quad.
        if (cpuHasAvx2())
        {
            const int room = (length - pos - 2) / 7; // groups whose 16-byte halves stay in bounds
            g = packGroupsAvx2 (data + pos, std::min (groups, room) & ~3, block);
        }
#endif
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
#if FERRIN_HAS_AVX2_CODEC
    if (cpuHasAvx2())
    {
        const int quads = count / 32;
        const int groups = unpackGroupsAvx2 (packed, quads * 4, dest);
        pos += groups * 8;
        dest += groups * 7;
    }
#endif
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
