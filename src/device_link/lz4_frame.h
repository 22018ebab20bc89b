#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <lz4frame.h>

#include "device_link/engine_message_limits.h"

namespace norvane::midi_rpc
{
// An LZ4 frame compression context with the fixed scratch buffer the compressor writes through.
class Lz4CompressionContext
{
public:
    Lz4CompressionContext();
    ~Lz4CompressionContext();
    Lz4CompressionContext (const Lz4CompressionContext&) = delete;
    Lz4CompressionContext& operator= (const Lz4CompressionContext&) = delete;

    // False when the library could not create the context; compression then always fails.
    bool isValid() const { return context != nullptr; }

    LZ4F_cctx* context = nullptr;
    std::vector<uint8_t> scratch;
};

// Appends [begin, end) as one LZ4 frame (64 KB linked blocks, no checksums, no content size, fast
// level) to out; returns the bytes appended, 0 on any error (out then holds what it held before).
size_t compressLz4Frame (Lz4CompressionContext& context, const uint8_t* begin, const uint8_t* end, std::vector<uint8_t>& out);

// Decodes exactly one LZ4 frame spanning [begin, end) into out; returns out's size, 0 (with out
// empty) when the frame is malformed, incomplete, followed by other bytes or would decode beyond
// maxOutput bytes. exceededLimit, when given, tells the last case apart.
size_t decompressLz4Frame (const uint8_t* begin, const uint8_t* end, std::vector<uint8_t>& out,
                           size_t maxOutput = static_cast<size_t> (maxEngineMessageBytes), bool* exceededLimit = nullptr);
} // namespace norvane::midi_rpc
