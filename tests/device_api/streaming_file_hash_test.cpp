/*
 * Checks a hash fed piece by piece against fixed values and against plainHash(), which works on
 * the whole input at once. The one-shot constructor, random splits through update() and the oracle
 * must agree on the same bytes. The last test covers the end of a hash: getValue() closes it with
 * 16 further bytes, and what comes later no longer changes the value.
 */
#include <bit>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "device_api/streaming_file_hash.h"

using norvane::midi_rpc::StreamingFileHash;

namespace
{
std::vector<uint8_t> bytesOf (const std::string& s) { return { s.begin(), s.end() }; }

std::vector<uint8_t> countingBytes (size_t n)
{
    std::vector<uint8_t> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t> (i % 256);
    return v;
}

// The whole-input form of the hash, written independently of the streaming one as an oracle.
uint32_t plainHash (std::vector<uint8_t> m)
{
    // The 16 zero bytes are part of the hashed message, so even an empty input runs one block of
    // 12 and leaves 4 bytes for the tail.
    m.resize (m.size() + 16, 0);
    uint32_t a = 0x43FA243A, b = a, c = a;
    // Words are read with the first byte highest: "abc" followed by zeros gives 0x61626300.
    auto word = [&] (size_t i) { return i + 4 <= m.size() ? (uint32_t (m[i]) << 24 | uint32_t (m[i + 1]) << 16 | uint32_t (m[i + 2]) << 8 | m[i + 3])
                                                          : 0u; };
    size_t pos = 0;
    // More than 12, not at least 12: the loop leaves 1 to 12 bytes for the closing steps, so 24
    // padded bytes run one block here, not two. The unsigned difference cannot wrap, as pos moves
    // on only when more than 12 bytes are left.
    for (; m.size() - pos > 12; pos += 12)
    {
        a += word (pos);
        b += word (pos + 4);
        c += word (pos + 8);
        a -= c;
        a ^= std::rotl (c, 4);
        c += b;
        b -= a;
        b ^= std::rotl (a, 6);
        a += c;
        c -= b;
        c ^= std::rotl (b, 8);
        b += a;
        a -= c;
        a ^= std::rotl (c, 16);
        c += b;
        b -= a;
        b ^= std::rotl (a, 19);
        a += c;
        c -= b;
        c ^= std::rotl (b, 4);
        b += a;
    }
    std::vector<uint8_t> tail (m.begin() + static_cast<long> (pos), m.end());
    const size_t left = tail.size();
    tail.resize (12, 0);
    auto tw = [&] (size_t i) { return uint32_t (tail[i]) << 24 | uint32_t (tail[i + 1]) << 16 | uint32_t (tail[i + 2]) << 8 | tail[i + 3]; };
    a += tw (0);
    if (left > 4)
        b += tw (4);
    if (left > 8)
        c += tw (8);
    c ^= b;
    c -= std::rotl (b, 14);
    a ^= c;
    a -= std::rotl (c, 11);
    b ^= a;
    b -= std::rotl (a, 25);
    c ^= b;
    c -= std::rotl (b, 16);
    a ^= c;
    a -= std::rotl (c, 4);
    b ^= a;
    b -= std::rotl (a, 14);
    c ^= b;
    c -= std::rotl (b, 24);
    // The lowest bit is forced on, so the result is odd and never 0.
    return c | 1u;
}
} // namespace

TEST (StreamingFileHash, MatchesReferenceValues)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> content;
        uint32_t hash;
    } cases[] = {
        { "empty", {}, 0x60A568CB },
        { "a", bytesOf ("a"), 0xE367695D },
        { "abc", bytesOf ("abc"), 0x50C5A4BF },
        { "1200 zero bytes", std::vector<uint8_t> (1200, 0), 0x76832E5D },
        { "3000 counting bytes", countingBytes (3000), 0x104CE655 },
    };
    for (const auto& c : cases)
    {
        StreamingFileHash hash (c.content);
        EXPECT_EQ (hash.getValue(), c.hash) << c.name;
        EXPECT_EQ (hash.getByteCount(), c.content.size() + 16) << c.name;
        EXPECT_EQ (plainHash (c.content), c.hash) << c.name << " (oracle)";
    }
}

TEST (StreamingFileHash, RandomSplitsEqualOneShotAroundBlockBoundaries)
{
    std::mt19937 random (1234);
    // With the 16 zero bytes added, 1184 makes 1200 and 2384 makes 2400, so these sizes and their
    // neighbours end on and beside multiples of 1200.
    for (size_t size : { 1u, 11u, 12u, 13u, 1183u, 1184u, 1185u, 1196u, 1200u, 1201u, 2384u, 2385u, 3600u, 10007u })
    {
        auto content = countingBytes (size);
        for (auto& byte : content)
            byte = static_cast<uint8_t> (byte ^ random());
        const uint32_t expected = plainHash (content);
        EXPECT_EQ (StreamingFileHash (content).getValue(), expected) << size;

        for (int trial = 0; trial < 20; ++trial)
        {
            StreamingFileHash hash;
            size_t pos = 0;
            while (pos < content.size())
            {
                // Mostly small pieces, sometimes empty ones and pieces longer than a block.
                const size_t piece = std::min (content.size() - pos, size_t (random() % 1700));
                hash.update (content.data() + pos, static_cast<int> (piece));
                pos += piece;
            }
            EXPECT_EQ (hash.getValue(), expected) << size << " trial " << trial;
        }
    }
}

TEST (StreamingFileHash, FinishesOnceAndIgnoresLaterBytes)
{
    StreamingFileHash hash;
    hash.update ("a", 1);
    hash.update ("bc", 2);
    EXPECT_EQ (hash.getValue(), 0x50C5A4BFu);
    hash.update ("more", 4);
    EXPECT_EQ (hash.getValue(), 0x50C5A4BFu);
    // Late bytes are still counted though they leave the value alone: 3 + 16 + 4 = 23.
    EXPECT_EQ (hash.getByteCount(), 3u + 16u + 4u);

    StreamingFileHash twice (bytesOf ("abc"));
    // A second getValue() must not append the 16 bytes again, which would give 35.
    twice.getValue();
    twice.getValue();
    EXPECT_EQ (twice.getByteCount(), 3u + 16u);
}
