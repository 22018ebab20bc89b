/*
 * Checks how messages are cut into chunks with 28-byte headers, put together again and packed as
 * LZ4 frames. On the way out a message passes from the sender, which compresses longer ones,
 * through the output stream to a recording sink, whose packets are parsed and rebuilt. On the way
 * in, chunks from EnginePeer, some altered by hand, go to a receiver whose callback collects the
 * finished payloads. The frame code is tried apart from both, since the receiver hands on
 * compressed payloads without unpacking them.
 */
#include <gtest/gtest.h>

#include <random>

#include "device_link/am_async_data_header.h"
#include "device_link/async_transaction_receiver.h"
#include "device_link/async_transaction_sender.h"
#include "device_link/engine_message_limits.h"
#include "device_link/lz4_frame.h"
#include "message_test_support.h"
#include "testing/engine_peer.h"
#include "testing/log_capture.h"
#include "testing/recording_packet_sink.h"

using namespace norvane::midi_rpc;
using ferrin::testing::Bytes;
using ferrin::testing::concat;
using ferrin::testing::EnginePeer;

namespace
{
// The same seed gives the same bytes, so a frame size measured on randomBytes (n) also holds for a
// message of n bytes made later.
Bytes randomBytes (size_t n, unsigned seed = 7)
{
    std::mt19937 gen (seed);
    Bytes b (n);
    for (auto& x : b)
        x = static_cast<uint8_t> (gen());
    return b;
}

struct Delivered
{
    AmAsyncDataHeader header;
    Bytes payload;
};

// Runs packets through a receiver and keeps copies of what it delivers, in order. The callback
// holds the address of this object, so it must not be copied or moved.
struct ReceiverUnderTest
{
    AsyncTransactionReceiver receiver;
    std::vector<Delivered> delivered;
    ReceiverUnderTest()
    {
        receiver.setTransactionCallback ([this] (uint8_t channel, const AmAsyncDataHeader& h, const uint8_t* p, int n) {
            EXPECT_EQ (channel, 2);
            delivered.push_back ({ h, Bytes (p, p + n) });
        });
    }
    bool feed (const Bytes& packet) { return receiver.handleAsyncData (packet.data(), static_cast<int> (packet.size())); }
};

// The payload a multi-chunk transaction delivers: the chunk bytes after each 28-byte header.
Bytes reassemble (const std::vector<Bytes>& packets)
{
    Bytes out;
    for (const auto& p : packets)
        out.insert (out.end(), p.begin() + AmAsyncDataHeader::size, p.end());
    return out;
}
} // namespace

TEST (EngineTransactionHeader, HandWrittenBytesAndChecksum)
{
    const auto header = AmAsyncDataHeader::forChunk (2, 0x01020304, 995, true, 0x1234, 0x0102, 0xBEEF);
    Bytes bytes (AmAsyncDataHeader::size);
    header.writeTo (bytes.data());
    // Fields are stored highest byte first: the id at byte 2, the offset at 10 (995 is 0x3E3), the
    // total length at 18, the chunk length at 22 and the checksum at 24. The compressed flag is
    // the top bit of the length field, so 0x1234 is stored as 0x80001234.
    const Bytes expected { 0xE2, 0x02, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x03, 0xE3,
                           0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x12, 0x34, 0x01, 0x02, 0xBE, 0xEF, 0x00, 0x00 };
    EXPECT_EQ (bytes, expected);

    const auto parsed = AmAsyncDataHeader::parse (bytes.data());
    EXPECT_EQ (parsed.transactionId, 0x01020304u);
    EXPECT_EQ (parsed.offset, 995u);
    EXPECT_TRUE (parsed.isCompressed());
    EXPECT_EQ (parsed.totalLength(), 0x1234u);
    EXPECT_EQ (parsed.checksum, 0xBEEF);
    EXPECT_TRUE (parsed.sameTransactionAs (header));

    EXPECT_EQ (checksum16 (nullptr, 0), 0);
    // The checksum is the sum of the bytes modulo 65536: 97 + 98 + 99 = 294, which is 0x0126.
    EXPECT_EQ (checksum16 (reinterpret_cast<const uint8_t*> ("abc"), 3), 0x0126);
    const Bytes big (1000, 0xFF);
    EXPECT_EQ (checksum16 (big.data(), 1000), static_cast<uint16_t> (255000 % 65536));
}

TEST (EngineTransactionSender, CompressionThresholdAndChunking)
{
    // Incompressible bytes grow by a fixed frame overhead, which lets a test aim at exact sent sizes.
    Lz4CompressionContext ctx;
    auto compressedSize = [&] (size_t n) {
        const auto data = randomBytes (n);
        Bytes out;
        return compressLz4Frame (ctx, data.data(), data.data() + n, out);
    };
    // Finds the message size whose frame is exactly 995 bytes, what a 1023-byte block holds after
    // the header. The search starts at 401, the smallest size that gets compressed. The assertions
    // stop the test if the frame does not grow by one byte per message byte there.
    size_t fits995 = 401;
    while (fits995 < 995 && compressedSize (fits995) < 995)
        ++fits995;
    ASSERT_EQ (compressedSize (fits995), 995u);
    ASSERT_EQ (compressedSize (fits995 + 1), 996u);

    struct Case
    {
        size_t messageBytes;
        bool compressed;
        std::vector<int> chunkLengths;
    };
    // Up to 400 bytes go out as they are; 401 are compressed. The last three aim at the chunk
    // border: frames of 995, 996 and 1991 bytes give one full chunk, then a second of one byte,
    // then a third.
    const std::vector<Case> cases {
        { 1, false, { 1 } },
        { 400, false, { 400 } },
        { 401, true, { static_cast<int> (compressedSize (401)) } },
        { fits995, true, { 995 } },
        { fits995 + 1, true, { 995, 1 } },
        { fits995 + 996, true, { 995, 995, 1 } },
    };
    for (const auto& c : cases)
    {
        ferrin::testing::RecordingPacketSink sink;
        IpcAsyncOutputStream stream (&sink);
        AsyncTransactionSender sender (2, &stream);
        const auto message = randomBytes (c.messageBytes);
        ASSERT_TRUE (sender.sendAsyncTransaction (7, message.data(), static_cast<int> (message.size()))) << c.messageBytes;
        ASSERT_EQ (sink.packets.size(), c.chunkLengths.size()) << c.messageBytes;

        const auto payload = reassemble (sink.packets);
        uint32_t offset = 0;
        for (size_t i = 0; i < sink.packets.size(); ++i)
        {
            const auto h = AmAsyncDataHeader::parse (sink.packets[i].data());
            EXPECT_EQ (h.chunkLength, c.chunkLengths[i]);
            EXPECT_EQ (sink.packets[i].size(), AmAsyncDataHeader::size + h.chunkLength);
            EXPECT_EQ (h.offset, offset);
            EXPECT_EQ (h.transactionId, 7u);
            EXPECT_EQ (h.isCompressed(), c.compressed);
            // Each header repeats the length and checksum of the whole payload as sent, so for a
            // compressed message both describe the frame, not the message.
            EXPECT_EQ (h.totalLength(), payload.size());
            EXPECT_EQ (h.checksum, checksum16 (payload.data(), static_cast<unsigned> (payload.size())));
            // Offsets count payload bytes without headers: 1991 bytes in three chunks start at 0,
            // 995 and 1990.
            offset += h.chunkLength;
        }
        const auto sent = c.compressed ? EnginePeer::lz4Decompress (payload) : std::optional<Bytes> (payload);
        ASSERT_TRUE (sent.has_value());
        EXPECT_EQ (*sent, message) << c.messageBytes;
    }
}

TEST (EngineTransactionSender, EmptyMessageSendsNothing)
{
    ferrin::testing::RecordingPacketSink sink;
    IpcAsyncOutputStream stream (&sink);
    AsyncTransactionSender sender (2, &stream);
    EXPECT_TRUE (sender.sendAsyncTransaction (0, nullptr, 0));
    EXPECT_TRUE (sink.packets.empty());
}

TEST (EngineTransactionSender, FailedSendLeavesNoStaleBytesForTheNextTransaction)
{
    ferrin::testing::RecordingPacketSink sink;
    IpcAsyncOutputStream stream (&sink);
    AsyncTransactionSender sender (2, &stream);

    // 2500 bytes in: the stream hands on full 1023-byte blocks by itself, so a refusing sink fails
    // the first chunk with bytes still held.
    sink.accept = false;
    const auto first = randomBytes (300);
    EXPECT_FALSE (sender.sendAsyncTransaction (1, first.data(), 300));
    // The chunk of 28 + 300 = 328 bytes must be dropped with the failure. Left in the stream, it
    // would go out in front of the next transaction.
    EXPECT_EQ (stream.bytesHeld(), 0);

    sink.accept = true;
    const auto second = randomBytes (50, 9);
    ASSERT_TRUE (sender.sendAsyncTransaction (2, second.data(), 50));
    ASSERT_EQ (sink.packets.size(), 1u);
    EXPECT_EQ (sink.packets[0].size(), AmAsyncDataHeader::size + 50u);
    EXPECT_EQ (AmAsyncDataHeader::parse (sink.packets[0].data()).transactionId, 2u);
}

TEST (EngineTransactionSender, StreamWithoutRoomForPayloadNeverBuildsAnEmptyChunk)
{
    // Bytes left in the stream by someone else leave 28 bytes of room, and the sink refuses them:
    // the transaction must fail instead of looping on chunks of length zero.
    ferrin::testing::RecordingPacketSink sink;
    IpcAsyncOutputStream stream (&sink);
    AsyncTransactionSender sender (2, &stream);
    sink.accept = false;
    // 995 bytes stay below the 1023 that make the stream hand on a block, so the write succeeds
    // although the sink refuses. The 28 bytes left would hold a header and no payload.
    const Bytes filler (IpcAsyncOutputStream::blockSize - AmAsyncDataHeader::size, 0x11);
    ASSERT_TRUE (stream.write (filler.data(), static_cast<int> (filler.size())));
    const auto message = randomBytes (10);
    EXPECT_FALSE (sender.sendAsyncTransaction (3, message.data(), 10));

    // With a working sink the held bytes go first as their own packet and the chunk follows whole.
    sink.accept = true;
    ASSERT_TRUE (stream.write (filler.data(), static_cast<int> (filler.size())));
    ASSERT_TRUE (sender.sendAsyncTransaction (4, message.data(), 10));
    ASSERT_EQ (sink.packets.size(), 2u);
    // A single filler here also shows that the failed send dropped the earlier one; otherwise two
    // of them, 1990 bytes, would have gone in.
    EXPECT_EQ (sink.packets[0], filler);
    EXPECT_EQ (sink.packets[1].size(), AmAsyncDataHeader::size + 10u);
}

TEST (EngineTransactionReceiver, ChunkRules)
{
    const auto longPayload = randomBytes (1500);
    // 1500 bytes make chunks of 995 and 505. The two sets share payload and sizes, so
    // otherChunks[1] fits longChunks[0] in offset but not in transaction id.
    const auto longChunks = EnginePeer::transactionChunks (5, longPayload, false, 995);
    const auto otherChunks = EnginePeer::transactionChunks (6, longPayload, false, 995);
    const auto shortA = EnginePeer::transactionChunks (1, { 1, 2, 3, 4, 5, 6 }, false, 995).front();
    const auto shortB = EnginePeer::transactionChunks (2, { 9, 8, 7, 6, 5 }, false, 995).front();
    auto withChecksum = [] (Bytes chunk, uint16_t checksum) {
        chunk[24] = static_cast<uint8_t> (checksum >> 8);
        chunk[25] = static_cast<uint8_t> (checksum);
        return chunk;
    };
    auto withVersion = [] (Bytes chunk, uint8_t version) {
        chunk[1] = version;
        return chunk;
    };
    // Overwrites the whole length field, including the compressed flag in its top bit.
    auto withLength = [] (Bytes chunk, uint32_t total) {
        chunk[18] = static_cast<uint8_t> (total >> 24);
        chunk[19] = static_cast<uint8_t> (total >> 16);
        chunk[20] = static_cast<uint8_t> (total >> 8);
        chunk[21] = static_cast<uint8_t> (total);
        return chunk;
    };
    // Two chunks of 10 bytes. Once the second declares 15 in all, the 20 collected bytes pass the
    // declared length.
    const auto tooMuch = EnginePeer::transactionChunks (3, randomBytes (20), false, 10);

    struct Case
    {
        const char* name;
        std::vector<Bytes> packets;
        size_t deliveredCount;
        bool lastResult;
        std::string errorLine;
    };
    // A transaction in one chunk is delivered even with a wrong checksum; the sum matters once
    // several chunks have been put together. Both long chunks get the same wrong sum, so their
    // headers agree and the check at the end is the one that fails. A wrong version drops the rest
    // of its packet too, as shortB is not delivered. Data that ends early is logged, yet the
    // result stays true: 20 bytes are less than a header, and the cut chunk has 33 of its 34
    // bytes.
    const std::vector<Case> cases {
        { "two whole transactions in one packet", { concat ({ shortA, shortB }) }, 2, true, "" },
        { "whole transaction with a wrong checksum", { withChecksum (shortA, 0x1234) }, 1, true, "" },
        { "long transaction", { longChunks[0], longChunks[1] }, 1, true, "" },
        { "long transaction, two chunks in one packet", { concat ({ longChunks[0], longChunks[1] }) }, 1, true, "" },
        { "short transaction between chunks of a long one", { longChunks[0], shortA, longChunks[1] }, 2, true, "" },
        { "second chunk of another transaction", { longChunks[0], otherChunks[1] }, 0, false, "Long transaction header mismatch! (at offset 995). Aborting..." },
        { "continuation with nothing collected", { longChunks[1] }, 0, false, "Long transaction offset mismatch! (at offset 995). Aborting..." },
        { "long transaction with a wrong checksum", { withChecksum (longChunks[0], 1), withChecksum (longChunks[1], 1) }, 0, false, "CRC mismatch of complete transaction data! Aborting" },
        { "more bytes than declared", { tooMuch[0], withLength (tooMuch[1], 15) }, 0, false, "" },
        { "wrong version", { concat ({ withVersion (shortA, 3), shortB }) }, 0, false, "Wrong protocol version: 3" },
        { "packet of 20 bytes", { Bytes (20, 0) }, 0, true, "handleAsyncData(): Header points beyond received data!" },
        { "chunk cut short", { Bytes (shortA.begin(), shortA.end() - 1) }, 0, true, "handleAsyncData(): Header points beyond received data!" },
    };
    for (const auto& c : cases)
    {
        ferrin::testing::ScopedLogCapture log;
        // A fresh receiver for each case, so that a half-collected transaction cannot reach into
        // the next one.
        ReceiverUnderTest r;
        bool result = true;
        for (const auto& p : c.packets)
            result = r.feed (p);
        EXPECT_EQ (r.delivered.size(), c.deliveredCount) << c.name;
        EXPECT_EQ (result, c.lastResult) << c.name;
        if (! c.errorLine.empty())
            EXPECT_TRUE (log.contains (spdlog::level::err, c.errorLine)) << c.name;
        EXPECT_FALSE (r.receiver.limitExceeded()) << c.name;
    }
}

TEST (EngineTransactionReceiver, DeliversPayloadsAndCountsChunksPerPacket)
{
    ferrin::testing::ScopedLogCapture log;
    ReceiverUnderTest r;
    const auto longPayload = randomBytes (2100);
    // 2100 bytes make chunks of 995, 995 and 110. They are flagged as compressed though they are
    // plain random bytes: the receiver passes flag and payload on without decoding.
    const auto chunks = EnginePeer::transactionChunks (9, longPayload, true, 995);
    const auto shortChunk = EnginePeer::transactionChunks (1, { 1, 2, 3, 4, 5, 6 }, false, 995).front();
    ASSERT_TRUE (r.feed (concat ({ chunks[0], shortChunk, chunks[1] })));
    ASSERT_TRUE (r.feed (chunks[2]));

    ASSERT_EQ (r.delivered.size(), 2u);
    // The short transaction is complete within the first packet, so it comes out before the long
    // one, whose last chunk arrives in the second.
    EXPECT_EQ (r.delivered[0].payload, (Bytes { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ (r.delivered[1].payload, longPayload);
    EXPECT_TRUE (r.delivered[1].header.isCompressed());
    // The delivered header has offset 0, although the chunk that completed the transaction started
    // at 1990.
    EXPECT_EQ (r.delivered[1].header.offset, 0u);
    // The count is of chunks, not of finished transactions: the first packet held three and
    // completed one.
    EXPECT_TRUE (log.contains (spdlog::level::info, "Processed 3 async transactions in one packet!"));
}

TEST (EngineTransactionReceiver, DeclaredLengthBeyondLimitIsAViolation)
{
    ferrin::testing::ScopedLogCapture log;
    ReceiverUnderTest r;
    auto chunk = EnginePeer::transactionChunks (1, randomBytes (100), false, 50).front();
    const uint32_t huge = 0x7FFFFFF0u;
    chunk[18] = static_cast<uint8_t> (huge >> 24);
    chunk[19] = static_cast<uint8_t> (huge >> 16);
    chunk[20] = static_cast<uint8_t> (huge >> 8);
    chunk[21] = static_cast<uint8_t> (huge);
    // Refused on the first chunk, when only 50 payload bytes have arrived, instead of collecting
    // towards the declared length.
    EXPECT_FALSE (r.feed (chunk));
    EXPECT_TRUE (r.receiver.limitExceeded());
    EXPECT_TRUE (r.delivered.empty());
    EXPECT_TRUE (log.contains (spdlog::level::err, fmt::format ("Transaction of {} bytes exceeds the limit of {} bytes", huge, maxEngineMessageBytes)));
}

TEST (EngineLz4Frame, DecodesOnlyWholeFramesWithinTheLimit)
{
    Lz4CompressionContext ctx;
    ASSERT_TRUE (ctx.isValid());
    for (size_t n : { size_t { 1 }, size_t { 401 }, size_t { 1024 }, size_t { 70000 }, size_t { 300000 } })
    {
        // Even sizes are one repeated byte and odd ones random, so frames that shrink and frames
        // that grow are both decoded.
        const auto data = n % 2 == 0 ? Bytes (n, 0x5A) : randomBytes (n);
        Bytes frame;
        ASSERT_GT (compressLz4Frame (ctx, data.data(), data.data() + n, frame), 0u);
        Bytes out;
        EXPECT_EQ (decompressLz4Frame (frame.data(), frame.data() + frame.size(), out), n);
        EXPECT_EQ (out, data);
    }

    const auto data = Bytes (100000, 0x33);
    const auto frame = EnginePeer::lz4Compress (data);
    Bytes out;
    EXPECT_EQ (decompressLz4Frame (frame.data(), frame.data() + frame.size(), out), data.size()) << "other frame settings";

    auto withTrailingByte = frame;
    withTrailingByte.push_back (0);
    const Bytes truncated (frame.begin(), frame.end() - 3);
    const Bytes twoFrames = concat ({ frame, frame });
    // The cast gives all three pointers one type, which the braced list needs to be deduced.
    for (const Bytes* bad : { static_cast<const Bytes*> (&withTrailingByte), &truncated, &twoFrames })
    {
        // Both outputs start with wrong values, which shows that a failure empties out and sets
        // exceeded to false instead of leaving them alone.
        out = { 1, 2, 3 };
        bool exceeded = true;
        EXPECT_EQ (decompressLz4Frame (bad->data(), bad->data() + bad->size(), out, maxEngineMessageBytes, &exceeded), 0u);
        EXPECT_TRUE (out.empty());
        EXPECT_FALSE (exceeded);
    }

    // A small frame that expands beyond the limit: decoding stops there instead of growing on.
    const auto bomb = EnginePeer::lz4Compress (Bytes (static_cast<size_t> (maxEngineMessageBytes) + 1, 0));
    ASSERT_LT (bomb.size(), 100000u);
    bool exceeded = false;
    EXPECT_EQ (decompressLz4Frame (bomb.data(), bomb.data() + bomb.size(), out, maxEngineMessageBytes, &exceeded), 0u);
    EXPECT_TRUE (exceeded);
    EXPECT_TRUE (out.empty());
}

TEST (EngineLz4Frame, DecodesFramesOfTheCommandLineTool)
{
    const auto dir = juce::File::createTempFile ("lz4cli");
    ASSERT_TRUE (dir.createDirectory());
    const auto input = dir.getChildFile ("message.bin");
    Bytes data = randomBytes (150000, 3);
    std::fill (data.begin() + 20000, data.begin() + 90000, 0x42); // partly compressible
    ASSERT_TRUE (input.replaceWithData (data.data(), data.size()));

    // The options change how the tool lays out the frame: compression level, block size, linked
    // blocks (-BD), block checksums (-BX), a stored content size or no checksum at the end. The
    // decoder must take these settings from the frame itself.
    for (const juce::String options : { "-1", "-9", "-B4", "-B7 -BD", "-B5 --content-size", "-BX --no-frame-crc", "--favor-decSpeed -12" })
    {
        const auto output = dir.getChildFile ("message.lz4");
        // A file left from the previous options could otherwise pass for this round's output.
        output.deleteFile();
        juce::ChildProcess lz4;
        juce::StringArray args { "lz4", "-q", "-f" };
        // Splits "-B7 -BD" into two arguments. The paths are added whole, so that spaces in them
        // do not break them up.
        args.addTokens (options, " ", "");
        args.add (input.getFullPathName());
        args.add (output.getFullPathName());
        ASSERT_TRUE (lz4.start (args)) << options;
        ASSERT_TRUE (lz4.waitForProcessToFinish (30000)) << options;
        ASSERT_EQ (lz4.getExitCode(), 0u) << options;

        juce::MemoryBlock frame;
        ASSERT_TRUE (output.loadFileAsData (frame));
        const auto* begin = static_cast<const uint8_t*> (frame.getData());
        Bytes out;
        EXPECT_EQ (decompressLz4Frame (begin, begin + frame.getSize(), out), data.size()) << options;
        EXPECT_EQ (out, data) << options;
    }
    dir.deleteRecursively();
}
