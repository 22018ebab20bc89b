/*
 * Packs bytes into a single LZ4 frame and unpacks such a frame again, feeding the library small
 * pieces and collecting its output through a fixed buffer. The compressor appends to the caller's
 * vector and restores its old length on failure; the decompressor replaces the vector's content
 * and empties it on failure. A compression context can be reused for frame after frame, but by one
 * caller at a time, since its library state and scratch buffer are shared by every step.
 */
#include "device_link/lz4_frame.h"

#include <algorithm>
#include <memory>

namespace norvane::midi_rpc
{
namespace
{
constexpr size_t inputPieceBytes = 1024;
// 65544 is 64 KB plus 8 bytes: a full block that does not shrink must still fit, together with its
// framing. Raising the block size or inputPieceBytes means checking this again.
constexpr size_t scratchBytes = 65544;
constexpr size_t decodeBufferBytes = 64 * 1024;

LZ4F_preferences_t senderPreferences()
{
    LZ4F_preferences_t prefs {};
    prefs.frameInfo.blockSizeID = LZ4F_max64KB;
    prefs.frameInfo.blockMode = LZ4F_blockLinked;
    prefs.frameInfo.contentChecksumFlag = LZ4F_noContentChecksum;
    prefs.frameInfo.blockChecksumFlag = LZ4F_noBlockChecksum;
    prefs.frameInfo.contentSize = 0;
    prefs.compressionLevel = 0;
    prefs.autoFlush = 0;
    return prefs;
}

struct DecompressionContextDeleter
{
    void operator() (LZ4F_dctx* d) const { LZ4F_freeDecompressionContext (d); }
};
} // namespace

Lz4CompressionContext::Lz4CompressionContext() : scratch (scratchBytes)
{
    if (LZ4F_isError (LZ4F_createCompressionContext (&context, LZ4F_VERSION)))
        context = nullptr;
}

Lz4CompressionContext::~Lz4CompressionContext()
{
    if (context != nullptr)
        LZ4F_freeCompressionContext (context);
}

size_t compressLz4Frame (Lz4CompressionContext& ctx, const uint8_t* begin, const uint8_t* end, std::vector<uint8_t>& out)
{
    if (! ctx.isValid() || begin == nullptr || end < begin)
        return 0;

    const auto prefs = senderPreferences();
    // Every step below must fit the scratch buffer, or the library would refuse mid-frame.
    if (LZ4F_compressBound (inputPieceBytes, &prefs) > ctx.scratch.size())
        return 0;

    const size_t startSize = out.size();
    // Copies what one library step left in scratch to the end of out. A step may yield 0 bytes,
    // which is no error. The input must not lie inside out, because the insert can move its
    // storage.
    auto append = [&] (size_t produced) {
        if (LZ4F_isError (produced))
            return false;
        out.insert (out.end(), ctx.scratch.begin(), ctx.scratch.begin() + static_cast<std::ptrdiff_t> (produced));
        return true;
    };

    bool ok = append (LZ4F_compressBegin (ctx.context, ctx.scratch.data(), ctx.scratch.size(), &prefs));
    // With autoFlush off, the library holds input back until a 64 KB block is full. For 100000
    // bytes there are 98 pieces; the 64th completes the first block, and the last 34464 bytes come
    // out at compressEnd.
    for (const uint8_t* p = begin; ok && p < end;)
    {
        const size_t piece = std::min (inputPieceBytes, static_cast<size_t> (end - p));
        ok = append (LZ4F_compressUpdate (ctx.context, ctx.scratch.data(), ctx.scratch.size(), p, piece, nullptr));
        p += piece;
    }
    ok = ok && append (LZ4F_compressEnd (ctx.context, ctx.scratch.data(), ctx.scratch.size(), nullptr));

    if (! ok)
    {
        out.resize (startSize);
        return 0;
    }
    return out.size() - startSize;
}

size_t decompressLz4Frame (const uint8_t* begin, const uint8_t* end, std::vector<uint8_t>& out, size_t maxOutput, bool* exceededLimit)
{
    out.clear();
    if (exceededLimit != nullptr)
        *exceededLimit = false;
    auto fail = [&out] {
        out.clear();
        return size_t { 0 };
    };
    if (begin == nullptr || end <= begin)
        return fail();

    LZ4F_dctx* raw = nullptr;
    if (LZ4F_isError (LZ4F_createDecompressionContext (&raw, LZ4F_VERSION)))
        return fail();
    std::unique_ptr<LZ4F_dctx, DecompressionContextDeleter> dctx (raw);

    LZ4F_frameInfo_t info {};
    size_t consumed = std::min (inputPieceBytes, static_cast<size_t> (end - begin));
    // Checks the header and sets consumed to its length, so that decoding starts just behind it.
    // The contents of info are not used.
    if (LZ4F_isError (LZ4F_getFrameInfo (dctx.get(), &info, begin, &consumed)))
        return fail();

    // A fixed buffer whatever block size the frame declares: the library keeps its own block
    // buffer, and the peer's header must not choose how much this side allocates.
    std::vector<uint8_t> buffer (decodeBufferBytes);
    const uint8_t* p = begin + consumed;
    for (;;)
    {
        size_t srcSize = std::min (inputPieceBytes, static_cast<size_t> (end - p));
        size_t dstSize = buffer.size();
        const size_t hint = LZ4F_decompress (dctx.get(), buffer.data(), &dstSize, p, &srcSize, nullptr);
        if (LZ4F_isError (hint))
            return fail();
        p += srcSize;
        // Tested before the insert, so out never exceeds maxOutput and the subtraction cannot
        // wrap. With a limit of 100000 and 65536 bytes held, 34464 more are accepted and 34465 are
        // refused.
        if (dstSize > maxOutput - out.size())
        {
            if (exceededLimit != nullptr)
                *exceededLimit = true;
            return fail();
        }
        out.insert (out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t> (dstSize));
        if (hint == 0)
            break;
        // Both must be 0: with the input used up, the library may still have decoded bytes to hand
        // out.
        if (srcSize == 0 && dstSize == 0)
            return fail(); // input ran out before the frame ended
    }
    if (p != end)
        return fail();
    return out.size();
}
} // namespace norvane::midi_rpc
