#include "jobs/chained_deflate.h"

#include <memory>

#include <libdeflate.h>
#include <zlib.h>

namespace
{
// An empty stored block after a byte boundary: its length and that length's complement.
constexpr uint8_t storedBlockLengths[] { 0x00, 0x00, 0xFF, 0xFF };

struct CompressorDeleter
{
    void operator() (libdeflate_compressor* c) const { libdeflate_free_compressor (c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

Compressor makeCompressor (int level) { return Compressor (libdeflate_alloc_compressor (level)); }

// Where the last block of a whole deflate stream begins and where the stream's bits end, found by
// inflating it block by block; both are bit positions from the stream's first byte.
struct BlockBounds
{
    size_t lastBlockStart = 0;
    size_t end = 0;
    bool ok = false;
};

BlockBounds findLastBlock (const uint8_t* stream, size_t streamSize, size_t inflatedSize)
{
    BlockBounds bounds;
    z_stream inflater {};
    if (inflateInit2 (&inflater, -MAX_WBITS) != Z_OK)
        return bounds;
    auto sink = std::make_unique_for_overwrite<uint8_t[]> (inflatedSize + 1);
    inflater.next_in = const_cast<Bytef*> (stream);
    inflater.avail_in = static_cast<uInt> (streamSize);
    inflater.next_out = sink.get();
    inflater.avail_out = static_cast<uInt> (inflatedSize + 1);
    bool ended = false;
    for (;;)
    {
        // Z_BLOCK returns after each block's end; data_type then holds the bits of the last byte
        // read that are not yet used, 64 when that block was the last, and 128 at a block's end.
        const auto result = inflate (&inflater, Z_BLOCK);
        if (result == Z_STREAM_END)
            break;
        if (result != Z_OK || (inflater.data_type & 128) == 0)
        {
            ended = false;
            break;
        }
        const auto bit = static_cast<size_t> (inflater.total_in) * 8 - static_cast<size_t> (inflater.data_type & 7);
        if ((inflater.data_type & 64) != 0)
        {
            bounds.end = bit;
            ended = true;
        }
        else
        {
            bounds.lastBlockStart = bit;
        }
    }
    bounds.ok = ended && inflater.total_out == inflatedSize && inflater.avail_in == 0;
    inflateEnd (&inflater);
    return bounds;
}
} // namespace

size_t chainedPieceBound (size_t size)
{
    return libdeflate_deflate_compress_bound (nullptr, size) + 1 + sizeof (storedBlockLengths);
}

size_t deflateChainedPiece (const uint8_t* data, size_t size, int level, bool last, uint8_t* out, size_t capacity)
{
    const auto compressor = makeCompressor (level);
    if (compressor == nullptr)
        return 0;
    const auto room = 1 + sizeof (storedBlockLengths);
    if (capacity < room)
        return 0;
    const auto written = libdeflate_deflate_compress (compressor.get(), data, size, out, capacity - room);
    if (written == 0 || last)
        return written;

    const auto bounds = findLastBlock (out, written, size);
    if (! bounds.ok)
        return 0;
    // Deflate packs its bits from each byte's least significant bit up.
    out[bounds.lastBlockStart / 8] &= static_cast<uint8_t> (~(1u << (bounds.lastBlockStart % 8)));
    // The stored block's three header bits (not final, stored) are zeros and start where the last
    // block ended; the padding after them to the byte boundary is zeros too.
    auto kept = bounds.end / 8;
    const auto usedBitsOfLastByte = bounds.end % 8;
    if (usedBitsOfLastByte != 0)
    {
        out[kept] &= static_cast<uint8_t> ((1u << usedBitsOfLastByte) - 1);
        ++kept;
    }
    if (usedBitsOfLastByte == 0 || usedBitsOfLastByte > 5)
        out[kept++] = 0; // the header does not fit in the bits left of that byte
    for (const auto b : storedBlockLengths)
        out[kept++] = b;
    return kept;
}
