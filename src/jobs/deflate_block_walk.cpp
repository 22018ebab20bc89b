/*
 * Follows a raw deflate stream block by block through one BitReader and only counts the bytes it
 * stands for. walkDeflateBlocks reads each three-bit header, jumps over a stored block by its
 * length, and for a coded block fills two HuffmanCode tables (makeFixedCodes or readDynamicCodes)
 * that walkCodedBlock then decodes with. Taking bits is unchecked, so code that takes them must
 * call refill often enough to cover what it takes. Reading past the end gives zeros instead of an
 * error, which is why ranOff and position are tested before a result is accepted.
 */
#include "jobs/deflate_block_walk.h"

#include <array>
#include <bit>
#include <cstring>

namespace
{
static_assert (std::endian::native == std::endian::little, "the bit reader loads words as they lie in the stream");

constexpr int maxCodeLength = 15;
// These size the arrays and cover the fixed code's full alphabets; readDynamicCodes accepts fewer,
// at most 286 and 30.
constexpr int literalLengthCodes = 288, distanceCodes = 32, codeLengthCodes = 19;

// Indexed by symbol - 257, with the extra bits added to the base: symbol 269 is index 12, base 19
// with 2 extra bits, so it covers lengths 19 to 22.
constexpr std::array<uint16_t, 29> lengthBases { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258 };
constexpr std::array<uint8_t, 29> lengthExtraBits { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
constexpr std::array<uint16_t, 30> distanceBases { 1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577 };
constexpr std::array<uint8_t, 30> distanceExtraBits { 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13 };
// The order in which the stream sends the code length code's own lengths. Entries past the sent
// count keep length 0, which means unused.
constexpr std::array<uint8_t, codeLengthCodes> codeLengthOrder { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };

// Bits from each byte's least significant up, at least 56 of them after refill. Past the
// stream's end it reads zeros and counts them, so that a walk that runs off the end stops.
class BitReader
{
public:
    BitReader (const uint8_t* stream, size_t size) : begin (stream), next (stream), end (stream + size) {}

    void refill()
    {
        if (end - next >= 8)
        {
            uint64_t word;
            std::memcpy (&word, next, sizeof word);
            // The load may put bits of a further, partly fitting byte above `count`. `next` stays
            // on that byte, so the next refill ORs the same bits onto themselves. With count 10,
            // next moves (63 - 10) >> 3 = 6 bytes and count becomes 10 | 56 = 58, which is 10 +
            // 48.
            bits |= word << count;
            next += (63 - count) >> 3;
            count |= 56;
            return;
        }
        // Near the end a full word can no longer be loaded, so bytes go in singly, and count can
        // reach 64 here.
        while (count <= 56)
        {
            const uint64_t byte = next < end ? *next++ : (++padding, 0);
            bits |= byte << count;
            count += 8;
        }
    }
    uint32_t peek (unsigned n) const { return static_cast<uint32_t> (bits & ((uint64_t (1) << n) - 1)); }
    void skip (unsigned n)
    {
        bits >>= n;
        count -= n;
    }
    uint32_t take (unsigned n)
    {
        const auto value = peek (n);
        skip (n);
        return value;
    }
    // Bits loaded but not yet taken are subtracted, so the result does not depend on when refill
    // ran. After a first refill, next is at 7 and count is 56, giving position 0. Padding is
    // counted too, so an overrun shows as a position beyond the stream.
    size_t position() const { return static_cast<size_t> (next - begin + padding) * 8 - count; }
    // Up to 8 padding bytes can be mere read-ahead, as the buffer holds 64 bits. With a ninth, at
    // least 8 padding bits have been taken. Smaller overruns need the position check in
    // walkDeflateBlocks.
    bool ranOff() const { return padding > 8; }
    // Bytes are loaded whole, so count % 8 is what remains of the byte being read.
    void alignToByte() { skip (count % 8); }
    // Moves to a byte position; false when that is past the end.
    bool seekByte (size_t byte)
    {
        if (byte > static_cast<size_t> (end - begin))
            return false;
        next = begin + byte;
        bits = 0;
        count = 0;
        padding = 0;
        return true;
    }

private:
    const uint8_t* begin;
    const uint8_t* next;
    const uint8_t* end;
    uint64_t bits = 0;
    unsigned count = 0;
    size_t padding = 0;
};

// A canonical Huffman code: a table on the first `tableBits` bits for the common short codes,
// and a bit-by-bit walk of the code lengths for the rare long ones.
template <int symbolCount, unsigned tableBits>
class HuffmanCode
{
public:
    // Symbols are ordered by code length, then by value. Lengths {2, 1, 3, 3} give symbol 1 the
    // code 0, symbol 0 the code 10, symbols 2 and 3 the codes 110 and 111, and `sorted` becomes
    // {1, 0, 2, 3}. After a false return the counts are new but the table is old, so the object
    // must be built again before decoding.
    bool build (const uint8_t* lengths, int used)
    {
        std::array<uint16_t, maxCodeLength + 1> offsets {};
        counts.fill (0);
        for (int s = 0; s < used; ++s)
            ++counts[lengths[s]];
        // Length 0 marks an unused symbol; counting those would shift the first codes computed
        // below.
        counts[0] = 0;
        int left = 1;
        for (int len = 1; len <= maxCodeLength; ++len)
        {
            // `left` is the number of unassigned codes at this length: three codes of length 1
            // give 2 - 3 = -1. A positive rest is accepted, since the fixed distance code uses
            // only 30 of its 32 codes; decode answers -1 for the others.
            left = left * 2 - counts[len];
            if (left < 0)
                return false; // more codes than the lengths allow
        }
        for (int len = 1; len < maxCodeLength; ++len)
            offsets[len + 1] = static_cast<uint16_t> (offsets[len] + counts[len]);
        table.fill (0);
        std::array<uint32_t, maxCodeLength + 1> nextCode {};
        for (int len = 1, code = 0; len <= maxCodeLength; ++len)
        {
            code = (code + counts[len - 1]) << 1;
            nextCode[len] = static_cast<uint32_t> (code);
        }
        for (int s = 0; s < used; ++s)
        {
            const auto len = lengths[s];
            if (len == 0)
                continue;
            sorted[offsets[len]++] = static_cast<uint16_t> (s);
            if (len > tableBits)
                continue;
            // A code arrives with its first bit lowest, so the table index is the code reversed.
            // Each index that ends in those bits gets the entry: 110 reversed is 3, filling 3, 11,
            // 19 and so on. A length is never 0 here, so a zero entry can mean "not in the table".
            const auto reversed = reverse (nextCode[len]++, len);
            for (auto i = reversed; i < table.size(); i += 1u << len)
                table[i] = static_cast<uint32_t> (s << 8 | len);
        }
        return true;
    }

    // -1 for a code the lengths do not define. The reader holds enough bits for any code.
    int decode (BitReader& in) const
    {
        const auto entry = table[in.peek (tableBits)];
        if (const auto len = entry & 0xFF; len != 0)
        {
            in.skip (len);
            return static_cast<int> (entry >> 8);
        }
        // The table lookup only peeked, so this starts again from the code's first bit. `first` is
        // the first code of the current length and `index` its place in `sorted`. With the code
        // from build's example, bits 1, 1, 0 pass lengths 1 and 2, then reach code 6, first 6,
        // index 2, which is symbol 2.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= maxCodeLength; ++len)
        {
            code |= static_cast<int> (in.take (1));
            const int n = counts[len];
            if (code - n < first)
                return sorted[index + code - first];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    static uint32_t reverse (uint32_t code, unsigned len)
    {
        uint32_t r = 0;
        for (unsigned i = 0; i < len; ++i, code >>= 1)
            r = r << 1 | (code & 1);
        return r;
    }

    std::array<uint32_t, size_t (1) << tableBits> table {};
    std::array<uint16_t, maxCodeLength + 1> counts {};
    std::array<uint16_t, symbolCount> sorted {};
};

using LiteralLengthCode = HuffmanCode<literalLengthCodes, 10>;
using DistanceCode = HuffmanCode<distanceCodes, 8>;

bool readDynamicCodes (BitReader& in, LiteralLengthCode& literals, DistanceCode& distances)
{
    in.refill();
    const int literalCount = static_cast<int> (in.take (5)) + 257;
    const int distanceCount = static_cast<int> (in.take (5)) + 1;
    const int codeLengthCount = static_cast<int> (in.take (4)) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;
    std::array<uint8_t, codeLengthCodes> codeLengthLengths {};
    for (int i = 0; i < codeLengthCount; ++i)
    {
        // Nineteen lengths of 3 bits are 57 bits, one more than a refill guarantees.
        in.refill();
        codeLengthLengths[codeLengthOrder[static_cast<size_t> (i)]] = static_cast<uint8_t> (in.take (3));
    }
    HuffmanCode<codeLengthCodes, 7> codeLengths;
    if (! codeLengths.build (codeLengthLengths.data(), codeLengthCodes))
        return false;

    // Both alphabets' lengths form one sequence, so a repeat may run from the literal lengths into
    // the distance lengths. They are split only when the two codes are built.
    std::array<uint8_t, literalLengthCodes + distanceCodes> lengths {};
    for (int i = 0; i < literalCount + distanceCount;)
    {
        in.refill();
        const auto symbol = codeLengths.decode (in);
        if (symbol < 0 || in.ranOff())
            return false;
        if (symbol < 16)
        {
            lengths[static_cast<size_t> (i++)] = static_cast<uint8_t> (symbol);
            continue;
        }
        uint8_t repeated = 0;
        int times = 0;
        if (symbol == 16)
        {
            if (i == 0)
                return false;
            repeated = lengths[static_cast<size_t> (i - 1)];
            times = 3 + static_cast<int> (in.take (2));
        }
        else
        {
            times = symbol == 17 ? 3 + static_cast<int> (in.take (3)) : 11 + static_cast<int> (in.take (7));
        }
        // Repeats must end within the announced total: with 5 lengths to go, symbol 18, which
        // stands for at least 11, is refused.
        if (i + times > literalCount + distanceCount)
            return false;
        while (times-- > 0)
            lengths[static_cast<size_t> (i++)] = repeated;
    }
    if (lengths[256] == 0)
        return false; // no end of block
    return literals.build (lengths.data(), literalCount) && distances.build (lengths.data() + literalCount, distanceCount);
}

void makeFixedCodes (LiteralLengthCode& literals, DistanceCode& distances)
{
    std::array<uint8_t, literalLengthCodes> lengths {};
    // All 288 symbols take part although walkCodedBlock refuses 286 and 287: leaving them out
    // would lower the 8-bit count from 152 to 150 and shift every 9-bit code.
    for (size_t s = 0; s < lengths.size(); ++s)
        lengths[s] = s < 144 ? 8 : s < 256 ? 9
            : s < 280                      ? 7
                                           : 8;
    literals.build (lengths.data(), literalLengthCodes);
    std::array<uint8_t, 30> distanceLengths {};
    distanceLengths.fill (5);
    distances.build (distanceLengths.data(), 30);
}

// Walks one Huffman block's symbols up to its end, adding what they stand for to `inflated`.
bool walkCodedBlock (BitReader& in, const LiteralLengthCode& literals, const DistanceCode& distances, size_t& inflated)
{
    for (;;)
    {
        // The longest symbol with its distance takes 15 + 5 + 15 + 13 bits.
        in.refill();
        // A code whose zero bits stand for a literal would otherwise go on decoding padding
        // without end.
        if (in.ranOff())
            return false;
        const auto symbol = literals.decode (in);
        if (symbol < 256)
        {
            if (symbol < 0)
                return false;
            ++inflated;
            continue;
        }
        if (symbol == 256)
            return true;
        const auto lengthIndex = static_cast<size_t> (symbol - 257);
        if (lengthIndex >= lengthBases.size())
            return false;
        const auto length = lengthBases[lengthIndex] + in.take (lengthExtraBits[lengthIndex]);
        const auto distanceSymbol = distances.decode (in);
        if (distanceSymbol < 0 || distanceSymbol >= static_cast<int> (distanceBases.size()))
            return false;
        const auto d = static_cast<size_t> (distanceSymbol);
        const auto distance = distanceBases[d] + in.take (distanceExtraBits[d]);
        // `inflated` runs on across blocks, so a distance may reach into earlier blocks but not
        // before the first byte.
        if (distance > inflated)
            return false; // before the stream's start
        inflated += length;
    }
}
} // namespace

DeflateBlockWalk walkDeflateBlocks (const uint8_t* stream, size_t size)
{
    DeflateBlockWalk walk;
    BitReader in (stream, size);
    // Large enough to be kept off the stack of the deflating threads.
    thread_local LiteralLengthCode literals;
    // Both codes persist between calls and blocks, so each coded block must build them before
    // walkCodedBlock uses them.
    thread_local DistanceCode distances;
    for (;;)
    {
        const auto blockStart = in.position();
        in.refill();
        const bool final = in.take (1) != 0;
        const auto type = in.take (2);
        if (type == 0)
        {
            in.alignToByte();
            const auto length = in.take (16);
            // The second 16 bits must be the complement of the length. The position is then just
            // after them and, as it includes padding, a header cut off by the stream's end makes
            // seekByte fail. An empty stream reads 0 for both, and 0 ^ 0 is refused.
            if ((length ^ in.take (16)) != 0xFFFF || ! in.seekByte (in.position() / 8 + length))
                return walk;
            walk.inflatedSize += length;
        }
        else
        {
            if (type == 1)
                makeFixedCodes (literals, distances);
            else if (type != 2 || ! readDynamicCodes (in, literals, distances))
                return walk;
            if (! walkCodedBlock (in, literals, distances, walk.inflatedSize))
                return walk;
        }
        // Catches a block that decoded to its end only with the help of padding zeros.
        if (in.ranOff() || in.position() > size * 8)
            return walk;
        if (final)
        {
            walk.lastBlockStart = blockStart;
            walk.end = in.position();
            // The last byte may be partly used: for a size of 10, an end from bit 73 to 80 is ok,
            // while a spare byte after it is not.
            walk.ok = (walk.end + 7) / 8 == size;
            return walk;
        }
    }
}
