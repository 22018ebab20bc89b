#include "jobs/chained_deflate.h"

#include <memory>

#include <libdeflate.h>

#include "jobs/deflate_block_walk.h"

namespace
{
// An empty stored block after a byte boundary: its length and that length's complement.
constexpr uint8_t storedBlockLengths[] { 0x00, 0x00, 0xFF, 0xFF };

struct CompressorDeleter
{
    void operator() (libdeflate_compressor* c) const { libdeflate_free_compressor (c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

// A compressor holds several hundred kilobytes of tables: each deflating thread keeps its own for
// the next piece rather than faulting in fresh pages for every one.
libdeflate_compressor* compressorOfThisThread (int level)
{
    thread_local Compressor compressor;
    thread_local int compressorLevel = -1;
    if (compressor == nullptr || compressorLevel != level)
    {
        compressor.reset (libdeflate_alloc_compressor (level));
        compressorLevel = level;
    }
    return compressor.get();
}
} // namespace

size_t chainedPieceBound (size_t size)
{
    return libdeflate_deflate_compress_bound (nullptr, size) + 1 + sizeof (storedBlockLengths);
}

size_t deflateChainedPiece (const uint8_t* data, size_t size, int level, bool last, uint8_t* out, size_t capacity)
{
    auto* const compressor = compressorOfThisThread (level);
    if (compressor == nullptr)
        return 0;
    const auto room = 1 + sizeof (storedBlockLengths);
    if (capacity < room)
        return 0;
    const auto written = libdeflate_deflate_compress (compressor, data, size, out, capacity - room);
    if (written == 0 || last)
        return written;

    const auto bounds = walkDeflateBlocks (out, written);
    if (! bounds.ok || bounds.inflatedSize != size)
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
