#pragma once

#include <cstddef>
#include <cstdint>

// Where a whole raw deflate stream's blocks lie, found by decoding its Huffman codes without
// writing any output: a chained piece needs only its last block's header, and inflating the
// piece again to reach it cost more than deflating it. A stream that does not decode, reaches back
// before its own start, or does not end within its last byte is not ok.
struct DeflateBlockWalk
{
    size_t lastBlockStart = 0; // bit position of the final block's header
    size_t end = 0;            // bit position just after the final block
    size_t inflatedSize = 0;
    bool ok = false;
};

DeflateBlockWalk walkDeflateBlocks (const uint8_t* stream, size_t size);
