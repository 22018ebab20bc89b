/*
 * Checks the block that wraps data for the device from both sides: what buildDevicePayload writes,
 * and what parsePayload and verifyPayload make of good, damaged and cut-off blocks. A block is 31
 * header bytes, the data, then a CRC, a trailer word and a tail marker of four bytes each. Good
 * blocks come from the builder or are put together by hand where a test needs fields the builder
 * would not write. Damaged ones start as good ones with single bytes or words overwritten, so that
 * one check at a time is put to the test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "device_link/crc32.h"
#include "jobs/device_payload.h"
#include "testing/log_capture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Writes the highest byte first, as the block's words are stored: 21 at offset 25 becomes 00 00 00
// 15. The bounds-checked at() throws if a test aims past the end of its block.
void putWord (Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at (at + static_cast<size_t> (i)) = static_cast<uint8_t> (v >> (24 - 8 * i));
}

// A block with the given version, chunked flag, data length field and data, the CRC of the
// data, the trailer word and the markers.
Bytes block (uint8_t version, uint8_t chunked, uint32_t lengthField, const Bytes& data, uint32_t crc, uint32_t trailerWord)
{
    // Sized once: an insert after the header trips gcc 12's false -Warray-bounds.
    Bytes b (31 + data.size() + 12, 0);
    // Only the fields named here are set; bytes 5 to 24 and byte 30 stay 0. Nothing is checked or
    // worked out, so a caller can pass a length, CRC or trailer word that contradicts the data.
    putWord (b, 0, payloadHeadMarker);
    b[4] = version;
    putWord (b, 25, lengthField);
    b[29] = chunked;
    std::copy (data.begin(), data.end(), b.begin() + 31);
    putWord (b, 31 + data.size(), crc);
    putWord (b, 35 + data.size(), trailerWord);
    putWord (b, 39 + data.size(), payloadTailMarker);
    return b;
}
} // namespace

TEST (DevicePayload, SampleUploadPayloadOfThreeBytesIsTheTableByteForByte)
{
    const Bytes data { 0x11, 0x22, 0x33 };
    // CRC-32 of 11 22 33 with the register started at 0 (zlib's crc32 from 0xFFFFFFFF).
    const uint32_t crc = norvane::computeCrc32 (0xFFFFFFFF, data.data(), data.size());
    // Read by offset: head marker at 0, version at 4, the length 3 at 25, the chunked flag at 29,
    // the data from 31, then CRC, trailer word and tail marker. That makes 31 + 3 + 12 = 46 bytes.
    const Bytes expected { 0xAC, 0x11, 0xD3, 0x03, 0x01, 0x00, 0x08, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x03, 0x00, 0x0C,
                           0x11, 0x22, 0x33,
                           static_cast<uint8_t> (crc >> 24), static_cast<uint8_t> (crc >> 16), static_cast<uint8_t> (crc >> 8), static_cast<uint8_t> (crc),
                           0x00, 0x00, 0x00, 0x03,
                           0xAA, 0xA1, 0xDA, 0xAA };
    EXPECT_EQ (buildDevicePayload (data), expected);
    EXPECT_TRUE (verifyPayload (expected));

    const auto parsed = parsePayload (expected);
    EXPECT_EQ (parsed.formatVersion, 1);
    EXPECT_EQ (parsed.field5, 0x0008);
    EXPECT_EQ (parsed.field7, 0x000D);
    EXPECT_EQ (parsed.field13, 8u);
    EXPECT_EQ (parsed.dataLength, 3u);
    EXPECT_EQ (parsed.field30, 0x0C);
    EXPECT_EQ (parsed.data, data);
    EXPECT_EQ (parsed.crc, crc);
    EXPECT_EQ (parsed.trailerWord, 0u); // format 1 skips it
    EXPECT_EQ (parsed.tailMarker, payloadTailMarker);
}

TEST (DevicePayload, CrcIsTheProtocolsNotTheUsualOne)
{
    const std::string abc = "abc";
    // The usual CRC-32 of "abc" is 0x352441C2. A library default in place of this start value
    // would give that, and the stored CRCs would no longer match.
    EXPECT_EQ (norvane::computeCrc32 (0xFFFFFFFF, abc.data(), abc.size()), 0x359A672Fu);

    const auto empty = buildDevicePayload (Bytes {});
    ASSERT_EQ (empty.size(), 43u);
    // With no data the register stays at its start of 0 and the closing inversion turns it into
    // all ones, where the usual CRC-32 of nothing is 0.
    EXPECT_EQ (parsePayload (empty).crc, 0xFFFFFFFFu);
    EXPECT_TRUE (verifyPayload (empty));
}

// The two blocks differ in the version byte alone. Both verify although the trailer word has
// nothing to do with the four data bytes, so verification must not compare it with the length.
TEST (DevicePayload, TrailerWordIsReadFromFormatTwoOn)
{
    const Bytes data { 1, 2, 3, 4 };
    const auto crc = norvane::computeCrc32 (0xFFFFFFFF, data.data(), data.size());
    const auto v1 = block (1, 0, 4, data, crc, 0xDEADBEEF);
    const auto v2 = block (2, 0, 4, data, crc, 0xDEADBEEF);
    EXPECT_TRUE (verifyPayload (v1));
    EXPECT_EQ (parsePayload (v1).trailerWord, 0u);
    EXPECT_TRUE (verifyPayload (v2));
    EXPECT_EQ (parsePayload (v2).trailerWord, 0xDEADBEEFu);
}

TEST (DevicePayload, ChunkChainIsTheDataAndItsCrcCoversTheLengthWords)
{
    // One chunk and the end of the chain: the length word 2, its two bytes, then a length word of
    // 0. That is 4 + 2 + 4 = 10 bytes, and the parsed data keeps the length words as well.
    const Bytes chain { 0, 0, 0, 2, 0xAB, 0xCD, 0, 0, 0, 0 };
    const auto crcOfChain = norvane::computeCrc32 (0xFFFFFFFF, chain.data(), chain.size());
    // The length field is not consulted for a chain.
    const auto b = block (2, 1, 999, chain, crcOfChain, 10);
    const auto parsed = parsePayload (b);
    EXPECT_EQ (parsed.data, chain);
    EXPECT_EQ (parsed.trailerWord, 10u);
    EXPECT_TRUE (verifyPayload (b));

    const Bytes chunkOnly { 0xAB, 0xCD };
    // The same chain with a CRC over AB CD alone, which must be refused.
    const auto wrong = block (2, 1, 0, chain, norvane::computeCrc32 (0xFFFFFFFF, chunkOnly.data(), chunkOnly.size()), 10);
    EXPECT_FALSE (verifyPayload (wrong));
}

// One flipped bit per case. The CRC covers only the data, so a changed head or tail leaves it
// matching, and a changed data byte leaves both markers intact; each case can therefore trip just
// one check.
TEST (DevicePayload, EachFailedCheckLogsOnlyItsOwnLine)
{
    const Bytes data { 5, 6, 7 };
    const auto good = buildDevicePayload (data);
    const auto crc = parsePayload (good).crc;

    struct Case
    {
        const char* what;
        size_t offset;
        std::string line;
    };
    const Case cases[] {
        { "a data byte", 32, "" }, // filled below: the CRC of the changed data
        { "the head", 0, "Wrong head" },
        { "the tail", good.size() - 1, "Wrong tail" },
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so the count of one line below belongs to this block alone.
        ferrin::testing::ScopedLogCapture log;
        auto changed = good;
        changed[c.offset] ^= 0x01;
        EXPECT_FALSE (verifyPayload (changed)) << c.what;
        const auto lines = log.sink().lines();
        ASSERT_EQ (lines.size(), 1u) << c.what;
        EXPECT_EQ (lines[0].level, spdlog::level::err) << c.what;
        if (c.line.empty())
        {
            // Offset 32 is the second data byte, and 6 with its lowest bit flipped is 7. The
            // message gives the CRC computed from the changed data first and the one stored in the
            // block second.
            const Bytes changedData { 5, 7, 7 };
            const auto computed = norvane::computeCrc32 (0xFFFFFFFF, changedData.data(), changedData.size());
            EXPECT_EQ (lines[0].text, "Incorrect checksum: " + std::to_string (computed) + ". Expected: " + std::to_string (crc));
        }
        else
        {
            EXPECT_EQ (lines[0].text, c.line) << c.what;
        }
    }
}

TEST (DevicePayload, BlocksShorterThanTheirLengthsFailWithoutReadingPastTheEnd)
{
    auto good = buildDevicePayload (Bytes (20, 0x42));
    ASSERT_EQ (good.size(), 63u);

    // Each block is copied to a buffer of its exact size, so AddressSanitizer sees any read past it.
    const Bytes forty (good.begin(), good.begin() + 40);
    // One byte more than there is: 31 + 21 + 12 = 64, and the block has 63.
    auto longLength = good;
    putWord (longLength, 25, 21);
    auto hugeLength = good;
    // Added up in 32 bits, 0xFFFFFFF0 + 43 wraps round to 27, which would seem to fit into 63
    // bytes. The length check must not be done in a way that wraps.
    putWord (hugeLength, 25, 0xFFFFFFF0);
    auto runawayChain = good;
    runawayChain[29] = 1;
    putWord (runawayChain, 31, 0x7FFFFFFF);
    auto unterminatedChain = good;
    unterminatedChain[29] = 1;
    // The chunk ends exactly at the end of the block, 31 + 4 + 28 = 63, which leaves no room for
    // the closing 0 or the last three words.
    putWord (unterminatedChain, 31, 28);

    for (const Bytes* b : std::vector<const Bytes*> { &forty, &longLength, &hugeLength, &runawayChain, &unterminatedChain })
    {
        ferrin::testing::ScopedLogCapture log;
        EXPECT_FALSE (verifyPayload (*b));
        const auto parsed = parsePayload (*b);
        EXPECT_FALSE (parsed.complete);
        EXPECT_LE (parsed.data.size(), b->size());
        // Lengths have to be settled before the CRC: a checksum message here would mean that data
        // of an impossible length had been summed.
        EXPECT_FALSE (log.sink().anyContaining ("checksum"));
    }
    // Every cut from 0 to 42 bytes, since 43 is the size of a block without data.
    for (size_t size = 0; size < 43; ++size)
        EXPECT_FALSE (verifyPayload (Bytes (good.begin(), good.begin() + static_cast<std::ptrdiff_t> (size)))) << size;
}
