#pragma once

#include <cstddef>
#include <cstdint>

// Deflates one piece of a stream that several threads deflate at once, with libdeflate: at the
// same level it takes well under half of zlib's time on a backup's samples. Its compressor works
// on whole buffers and always ends with a final block, so a piece that others follow has that
// block's final bit cleared and an empty stored block appended (what a sync flush writes): it
// then ends on a byte boundary, and the next piece's output follows it directly. The final block
// is found by walking the piece's blocks (walkDeflateBlocks). Pieces start without a dictionary,
// which costs a few bytes each.
//
// Writes at most chainedPieceBound (size) bytes to `out` and returns how many; 0 when the
// piece could not be deflated or, for a piece others follow, its blocks do not stand for exactly
// `size` bytes.
size_t deflateChainedPiece (const uint8_t* data, size_t size, int level, bool last, uint8_t* out, size_t capacity);
size_t chainedPieceBound (size_t size);
