// The walk finds the same final block as zlib's inflate, on the compressor's streams and on
// hand-made ones, and refuses what zlib would refuse.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <libdeflate.h>
#include <zlib.h>

#include "jobs/deflate_block_walk.h"

namespace
{
// zlib's view: the final block's start, the stream's end and the inflated size.
DeflateBlockWalk inflatedBlocks (const std::vector<uint8_t>& stream)
{
    // Its lastBlockStart is only written at the end of a block that is not final. A raw inflate
    // with Z_BLOCK does not stop before the first block, so for a one-block stream the field keeps
    // its initial value, which the table below expects to be 0.
    DeflateBlockWalk walk;
    z_stream inflater {};
    // Negative window bits select raw deflate: no zlib header is expected and no checksum is read
    // at the end.
    inflateInit2 (&inflater, -MAX_WBITS);
    // The output is thrown away, as each round overwrites the last; only total_out matters. A
    // block that inflates to more than 65536 bytes takes several rounds.
    std::vector<uint8_t> sink (1 << 16);
    inflater.next_in = const_cast<Bytef*> (stream.data());
    inflater.avail_in = static_cast<uInt> (stream.size());
    for (;;)
    {
        inflater.next_out = sink.data();
        inflater.avail_out = static_cast<uInt> (sink.size());
        const auto result = inflate (&inflater, Z_BLOCK);
        // Bad data ends the loop here, and so does Z_BUF_ERROR, which zlib returns when it can
        // make no progress, as on an empty stream. The ok flag is then never set.
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        // Bit 128 marks a stop right after a block's end. Without it inflate stopped inside a
        // block, for want of output room or of input.
        if ((inflater.data_type & 128) == 0)
        {
            if (inflater.avail_in == 0 && result != Z_STREAM_END)
                break;
            continue;
        }
        // total_in counts whole bytes, and the low three bits of data_type say how many bits of
        // the last one are unused. The empty fixed block takes 2 bytes and leaves 6 bits, so it
        // ends at 2 * 8 - 6 = 10.
        const auto bit = static_cast<size_t> (inflater.total_in) * 8 - static_cast<size_t> (inflater.data_type & 7);
        if ((inflater.data_type & 64) != 0)
        {
            walk.end = bit;
            walk.inflatedSize = inflater.total_out;
            // Unused bits in the last byte are accepted, but a whole byte left over is not.
            walk.ok = inflater.avail_in == 0;
            break;
        }
        walk.lastBlockStart = bit;
    }
    inflateEnd (&inflater);
    return walk;
}

// The result depends on the generator's state, so the order of calls matters. Any kind other than
// noise and ramp gives text: about one byte in six is a space, and half of the letters come from
// a, b and c alone, which gives the compressor repeats to find.
std::vector<uint8_t> content (const juce::String& kind, size_t size, juce::Random& random)
{
    std::vector<uint8_t> bytes (size);
    for (size_t i = 0; i < size; ++i)
        if (kind == "noise")
            bytes[i] = static_cast<uint8_t> (random.nextInt (256));
        else if (kind == "ramp") // a slow wave with a little noise, as a recorded sample
            bytes[i] = static_cast<uint8_t> ((i & 1) != 0 ? (i >> 9) + random.nextInt (3) : random.nextInt (256));
        else
            bytes[i] = static_cast<uint8_t> (random.nextInt (6) == 0 ? ' ' : 'a' + random.nextInt (random.nextInt (2) == 0 ? 3 : 26));
    return bytes;
}
} // namespace

// The fixed seed gives the same inputs on each run, so a failure can be repeated.
TEST (DeflateBlockWalk, FindsTheFinalBlockZlibFinds)
{
    juce::Random random (11);
    libdeflate_compressor* compressors[] { libdeflate_alloc_compressor (1), libdeflate_alloc_compressor (5),
                                           libdeflate_alloc_compressor (12) };
    for (const char* kind : { "text", "ramp", "noise" })
        for (size_t size : { size_t (0), size_t (1), size_t (300), size_t (70000), size_t (1) << 20 })
            for (auto* compressor : compressors)
            {
                SCOPED_TRACE (juce::String (kind) + " " + juce::String (static_cast<juce::int64> (size)));
                const auto input = content (kind, size, random);
                // The bound covers the worst case for this size. libdeflate returns 0 when the
                // output does not fit, which the assertion after the call would catch.
                std::vector<uint8_t> stream (libdeflate_deflate_compress_bound (compressor, size));
                stream.resize (libdeflate_deflate_compress (compressor, input.data(), size, stream.data(), stream.size()));
                ASSERT_GT (stream.size(), 0u);
                const auto expected = inflatedBlocks (stream);
                ASSERT_TRUE (expected.ok);
                const auto walk = walkDeflateBlocks (stream.data(), stream.size());
                EXPECT_TRUE (walk.ok);
                EXPECT_EQ (walk.lastBlockStart, expected.lastBlockStart);
                EXPECT_EQ (walk.end, expected.end);
                EXPECT_EQ (walk.inflatedSize, size);
            }
    for (auto* compressor : compressors)
        libdeflate_free_compressor (compressor);
}

TEST (DeflateBlockWalk, HandMadeStreams)
{
    // A final fixed block with only its end: bits 1, 01, then the 7-bit end code.
    const std::vector<uint8_t> emptyFixed { 0x03, 0x00 };
    // A stored block of "A" that is not final, then the empty fixed block.
    const std::vector<uint8_t> storedThenFixed { 0x00, 0x01, 0x00, 0xFE, 0xFF, 'A', 0x03, 0x00 };
    const struct
    {
        const char* name;
        std::vector<uint8_t> stream;
        bool ok;
        // Starts and ends are in bits, the inflated size in bytes. In "stored then fixed" the
        // stored block takes 6 bytes, so the final one starts at bit 48 and ends 3 + 7 bits later,
        // at 58.
        size_t lastBlockStart, end, inflatedSize;
    } cases[] = {
        { "empty fixed", emptyFixed, true, 0, 10, 0 },
        { "stored then fixed", storedThenFixed, true, 48, 58, 1 },
        { "a byte after the end", { 0x03, 0x00, 0x00 }, false, 0, 0, 0 },
        { "cut short", { 0x00, 0x01, 0x00, 0xFE, 0xFF, 'A', 0x03 }, false, 0, 0, 0 },
        { "stored length without its complement", { 0x01, 0x01, 0x00, 0xFF, 0xFF, 'A' }, false, 0, 0, 0 },
        { "stored past the end", { 0x01, 0x05, 0x00, 0xFA, 0xFF, 'A' }, false, 0, 0, 0 },
        { "reserved block type", { 0x07, 0x00 }, false, 0, 0, 0 },
        // Fixed, final: length code 257 (3 bytes) at distance 1 before anything was written.
        { "reaching before the start", { 0x03, 0x02, 0x00 }, false, 0, 0, 0 },
        { "nothing", {}, false, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // zlib judges the table as well, so a stream that was put together wrongly shows up here
        // and not as an error of the walk.
        EXPECT_EQ (inflatedBlocks (c.stream).ok, c.ok);
        const auto walk = walkDeflateBlocks (c.stream.data(), c.stream.size());
        EXPECT_EQ (walk.ok, c.ok);
        // For a refused stream only the flag is compared; the zeros in those rows are fillers.
        if (c.ok)
        {
            EXPECT_EQ (walk.lastBlockStart, c.lastBlockStart);
            EXPECT_EQ (walk.end, c.end);
            EXPECT_EQ (walk.inflatedSize, c.inflatedSize);
        }
    }
}
