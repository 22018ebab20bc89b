// Pieces deflated on their own and put end to end make one deflate stream, whatever bit the last
// block of a piece ends on.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <zlib.h>

#include "jobs/chained_deflate.h"

namespace
{
std::vector<uint8_t> inflated (const std::vector<uint8_t>& stream, size_t expectedSize, bool& endedCleanly)
{
    std::vector<uint8_t> out (expectedSize + 16);
    z_stream inflater {};
    inflateInit2 (&inflater, -MAX_WBITS);
    inflater.next_in = const_cast<Bytef*> (stream.data());
    inflater.avail_in = static_cast<uInt> (stream.size());
    inflater.next_out = out.data();
    inflater.avail_out = static_cast<uInt> (out.size());
    endedCleanly = inflate (&inflater, Z_FINISH) == Z_STREAM_END && inflater.avail_in == 0;
    out.resize (inflater.total_out);
    inflateEnd (&inflater);
    return out;
}

std::vector<uint8_t> content (const char* kind, size_t size, juce::Random& random)
{
    std::vector<uint8_t> bytes (size);
    const juce::String k (kind);
    const bool noise = k == "noise", pattern = k == "pattern";
    for (size_t i = 0; i < size; ++i)
        if (noise)
            bytes[i] = static_cast<uint8_t> (random.nextInt (256));
        else if (pattern)
            bytes[i] = static_cast<uint8_t> (i * 131 + (i >> 12));
        else // text-like: short words from a few letters, in a random order
            bytes[i] = static_cast<uint8_t> (random.nextInt (6) == 0 ? ' ' : 'a' + random.nextInt (5));
    return bytes;
}
} // namespace

TEST (ChainedDeflate, PiecesEndToEndInflateToTheWholeInput)
{
    // Many small pieces of varied length end their last block on every bit of a byte, so the
    // appended flush meets each case of the bits left in that byte; large and incompressible
    // pieces bring several blocks and stored blocks.
    const struct
    {
        const char* kind;
        std::vector<size_t> pieceSizes;
    } cases[] = {
        { "text", { 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597, 2584, 4181, 6765, 10946 } },
        { "text", { 1 << 20, 1 << 20, 12345 } },
        { "pattern", { 1 << 20, 1 << 20, 1 << 20 } },
        { "noise", { 70000, 1 << 20, 3 } },
        { "noise", { 1, 1, 1, 0 } },
    };
    juce::Random random (7);
    for (int level : { 1, 5, 9 })
        for (const auto& c : cases)
            for (int round = 0; round < (c.pieceSizes.size() > 10 ? 8 : 1); ++round)
            {
                // The level changes the blocks, not the joints: the large cases once.
                if (level != 5 && c.pieceSizes.size() <= 10)
                    continue;
                SCOPED_TRACE (juce::String (c.kind) + " level " + juce::String (level) + " round " + juce::String (round));
                std::vector<uint8_t> whole, stream;
                for (size_t i = 0; i < c.pieceSizes.size(); ++i)
                {
                    const auto piece = content (c.kind, c.pieceSizes[i] + static_cast<size_t> (round) * 7, random);
                    const bool last = i + 1 == c.pieceSizes.size();
                    std::vector<uint8_t> out (chainedPieceBound (piece.size()));
                    const auto written = deflateChainedPiece (piece.data(), piece.size(), level, last, out.data(), out.size());
                    ASSERT_GT (written, 0u);
                    ASSERT_LE (written, out.size());
                    stream.insert (stream.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t> (written));
                    whole.insert (whole.end(), piece.begin(), piece.end());
                }
                bool endedCleanly = false;
                EXPECT_TRUE (inflated (stream, whole.size(), endedCleanly) == whole);
                EXPECT_TRUE (endedCleanly);
            }
}

TEST (ChainedDeflate, TooLittleRoomFailsThePiece)
{
    juce::Random random (3);
    const auto piece = content ("noise", 4096, random);
    std::vector<uint8_t> out (chainedPieceBound (piece.size()));
    for (bool last : { false, true })
    {
        EXPECT_EQ (deflateChainedPiece (piece.data(), piece.size(), 5, last, out.data(), 100), 0u);
        EXPECT_EQ (deflateChainedPiece (piece.data(), piece.size(), 5, last, out.data(), 3), 0u);
    }
}
