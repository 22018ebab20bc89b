/*
 * Checks byte by byte how an RPC message becomes a sysex frame and how received bytes become
 * messages again. On the way out, encodeSevenBitGroups clears every top bit, and
 * sendMessageAsSysex passes the frame through a MidiOutputStream, which pads short ones, to a port
 * as one MIDI message. A recording port keeps those bytes, so a test can compare them with
 * literals or feed them to receiveSysexFrame or receiveSysexFrames. Rejected input is judged by
 * the returned result together with the captured log lines. The sequence counter is shared by all
 * messages, so a test that sets it must put it back.
 */
#include <gtest/gtest.h>

#include "device_link/seven_bit_codec.h"
#include "device_link/sysex_frame.h"
#include "testing/log_capture.h"

using namespace norvane::midi_rpc;

namespace
{
using Bytes = std::vector<uint8_t>;

// Compares the encoder's returned count with the bytes that reached the stream, so each test that
// packs through here checks the return value too. An empty input is valid: its data() may be null,
// and the length is then 0.
Bytes pack (const Bytes& input)
{
    Bytes out;
    Norvane::VectorOutputStream stream (&out);
    const int written = encodeSevenBitGroups (input.data(), stream, static_cast<int> (input.size()));
    EXPECT_EQ (written, static_cast<int> (out.size()));
    return out;
}

// Keeps one entry for each sendMessageNow, so sent.size() counts MIDI messages, not bytes. The
// stream holds the port's address, hence tests declare the port first and it is destroyed last.
struct RecordingPort : MidiOutputPort
{
    std::vector<Bytes> sent;
    void sendMessageNow (const juce::MidiMessage& m) override
    {
        sent.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }
};
} // namespace

// Up to seven bytes form a group: first a byte that collects their top bits, then the bytes
// themselves with the top bit cleared. The first byte's top bit goes to bit 6, the second's to bit
// 5, and so on.
TEST (SevenBitPacking, HandWrittenVectors)
{
    struct Case
    {
        Bytes input, packed;
    };
    // In { 0x01, 0x80, 0x7F } only the second byte has its top bit set, so the group opens with
    // 0x20 and 0x80 itself becomes 0x00. Eight 0xFF bytes fill one group (0x7F and seven 0x7F) and
    // start another, where the single byte's bit still sits at bit 6: 0x40, 0x7F.
    const std::vector<Case> cases {
        { { 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06 }, { 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06 } },
        { { 0x80 }, { 0x40, 0x00 } },
        { Bytes (8, 0xFF), { 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x40, 0x7F } },
        { { 0x01, 0x80, 0x7F }, { 0x20, 0x01, 0x00, 0x7F } },
        { {}, {} },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (pack (c.input), c.packed);
        EXPECT_EQ (decodeSevenBitGroups (c.packed.data(), static_cast<int> (c.packed.size())), c.input);
    }
}

// Packing adds one byte for each group begun: 13 bytes are two groups, giving 15. Unpacking takes
// those away again: 9 packed bytes are a full group plus a lone top-bit byte that carries no data,
// so 7 bytes come out.
TEST (SevenBitPacking, PackedLengths)
{
    for (auto [in, out] : std::vector<std::pair<int, int>> { { 7, 8 }, { 8, 10 }, { 14, 16 }, { 0, 0 }, { 1, 2 }, { 13, 15 } })
        EXPECT_EQ (pack (Bytes (static_cast<size_t> (in), 0x55)).size(), static_cast<size_t> (out)) << in;

    // U packed bytes give U - ceil(U / 8) bytes, also for a group cut short.
    for (int u : { 1, 5, 8, 9, 17 })
        EXPECT_EQ (decodeSevenBitGroups (Bytes (static_cast<size_t> (u), 0x11).data(), u).size(), static_cast<size_t> (u - (u + 7) / 8)) << u;
}

// The write boundaries fall inside groups (1000 = 142 * 7 + 6, 1100 = 157 * 7 + 1), so the adapter
// has to carry a partial group from one write to the next. Closing a group at the end of a write
// would insert extra top-bit bytes and differ from packing at once.
TEST (SevenBitPacking, AdapterInChunksEqualsPackingAtOnce)
{
    Bytes message (5000);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<uint8_t> (i * 131 + 17);

    // Declared outside the block because the output is complete only after the adapter is gone:
    // 5000 = 714 * 7 + 2 leaves a short last group.
    Bytes chunked;
    {
        Norvane::VectorOutputStream target (&chunked);
        SevenBitEncoderAdapterStream adapter (target, 896);
        adapter.write (message.data(), 1000);
        for (size_t i = 1000; i < 1100; ++i)
            adapter.write (message[i]);
        adapter.write (message.data() + 1100, static_cast<int> (message.size()) - 1100);
    } // the destructor flushes the rest
    EXPECT_EQ (chunked, pack (message));
    EXPECT_EQ (decodeSevenBitGroups (chunked.data(), static_cast<int> (chunked.size())), message);
}

TEST (SysexFrame, SmallestFrameIsPaddedTo21Bytes)
{
    // A message takes its sequence number from the counter when constructed, so setting it to 1
    // makes the expected bytes fixed. The old value returns at once, before anything can fail and
    // leave the test early.
    auto& counter = norvane::rpcSequenceCounter();
    const auto saved = counter.load();
    counter = 1;
    const norvane::MidiRpcMessage request (0x01);
    counter = saved;

    RecordingPort port;
    MidiOutputStream stream (&port);
    sendMessageAsSysex (stream, request);

    ASSERT_EQ (port.sent.size(), 1u);
    // After the leading F0 00 21 7A 10 00 come the top-bit byte 00, sequence number 00 01,
    // answered number 00 00, id 01 and the closing F7. Those 13 bytes are below 20, and padding
    // comes in whole F0 F7 pairs, so four pairs lead to 21, not 20.
    EXPECT_EQ (port.sent[0], (Bytes { 0xF0, 0x00, 0x21, 0x7A, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0xF7, 0xF0, 0xF7, 0xF0, 0xF7, 0xF0, 0xF7, 0xF0, 0xF7 }));
}

// Pairs are added until at least 20 bytes are reached: 19 becomes 21, while 20 stays as it is. The
// padding goes behind the frame, whose own bytes must stay unchanged at the front.
TEST (SysexFrame, PaddingOnlyBelowTwentyBytes)
{
    for (auto [collected, sent] : std::vector<std::pair<int, int>> { { 19, 21 }, { 20, 20 }, { 1, 21 }, { 33, 33 } })
    {
        RecordingPort port;
        MidiOutputStream stream (&port);
        Bytes frame (static_cast<size_t> (collected), 0x01);
        frame.front() = 0xF0;
        frame.back() = 0xF7;
        stream.write (frame.data(), collected);
        stream.flush();
        ASSERT_EQ (port.sent.size(), 1u);
        EXPECT_EQ (static_cast<int> (port.sent[0].size()), sent) << collected;
        EXPECT_TRUE (std::equal (frame.begin(), frame.end(), port.sent[0].begin()));
    }
}

// Flushing succeeds both without a port and with nothing written. In the second case the port must
// see no message at all, not one made of padding alone.
TEST (SysexFrame, StreamWithoutOutputDropsItsBuffer)
{
    MidiOutputStream stream (nullptr);
    stream.write (uint8_t { 0xF0 });
    EXPECT_TRUE (stream.flush());
    RecordingPort port;
    MidiOutputStream empty (&port);
    EXPECT_TRUE (empty.flush());
    EXPECT_TRUE (port.sent.empty());
}

TEST (SysexFrame, LargeMessageRoundTripsThroughSendAndReceive)
{
    norvane::MidiRpcMessage request (0x36);
    Bytes payload (40000);
    // Mixing in the block number gives each run of 256 bytes a different order, so a lost,
    // repeated or swapped block shows up in the comparison.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t> (i ^ (i >> 8));
    request.writeBlock (payload.data(), static_cast<int> (payload.size()));

    RecordingPort port;
    MidiOutputStream stream (&port);
    sendMessageAsSysex (stream, request);
    ASSERT_EQ (port.sent.size(), 1u);
    // Between F0 and F7 a byte of 0x80 or more would be a MIDI status byte and would break the
    // sysex apart.
    for (size_t i = 1; i + 1 < port.sent[0].size(); ++i)
        ASSERT_LT (port.sent[0][i], 0x80) << i;

    const auto received = receiveSysexFrame (port.sent[0].data(), static_cast<int> (port.sent[0].size()));
    ASSERT_NE (received, nullptr);
    EXPECT_EQ (received->data, request.data);
    EXPECT_EQ (received->getSeqNr(), request.getSeqNr());
}

TEST (SysexFrame, ReceivingMalformedFrames)
{
    ferrin::testing::ScopedLogCapture log;
    struct Case
    {
        const char* name;
        Bytes frame;
        const char* line;
    };
    // The byte number in the log counts from 0 after the F0, and values are decimal: 0x7B at index
    // 2 is "123 expected 122". In the last case the header is right, but four unpacked bytes
    // cannot hold two 16-bit numbers and an id.
    const std::vector<Case> cases {
        { "wrong maker byte", { 0xF0, 0x00, 0x21, 0x7B, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0xF7 }, "Malformed package detected on byte 2. 123 expected 122" },
        { "short sysex stops at its F7", { 0xF0, 0x00, 0xF7 }, "Malformed package detected on byte 1. 247 expected 33" },
        { "five packed bytes unpack to four", { 0xF0, 0x00, 0x21, 0x7A, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xF7 }, "Could not create genericRpcMessage." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        log.sink().clear();
        EXPECT_EQ (receiveSysexFrame (c.frame.data(), static_cast<int> (c.frame.size())), nullptr);
        EXPECT_TRUE (log.contains (spdlog::level::err, c.line));
        EXPECT_EQ (log.sink().lines().size(), 1u);
    }
}

TEST (SysexFrame, SixPackedBytesGiveAnEmptyPayloadAndNonSysexIsIgnoredSilently)
{
    ferrin::testing::ScopedLogCapture log;
    // The top-bit byte 0x04 has bit 2 set, which belongs to the fifth byte of the group, so the id
    // 0x01 is read as 0x81. Five unpacked bytes are exactly the message header, leaving no
    // payload.
    const Bytes frame { 0xF0, 0x00, 0x21, 0x7A, 0x10, 0x00, 0x04, 0x00, 0x01, 0x00, 0x05, 0x01, 0xF7 };
    const auto message = receiveSysexFrame (frame.data(), static_cast<int> (frame.size()));
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getSeqNr(), 1);
    EXPECT_EQ (message->getAnsweredSeqNr(), 5);
    EXPECT_EQ (message->id, 0x81);
    EXPECT_EQ (message->remaining(), 0);

    const Bytes noteOn { 0x90, 0x40, 0x7F };
    EXPECT_EQ (receiveSysexFrame (noteOn.data(), 3), nullptr);
    EXPECT_TRUE (log.sink().lines().empty());
}

// Builds the expected packing independently of the encoder. Lengths 0 to 199 cover every size of a
// last group, and the fixed seed makes a failure repeatable.
TEST (SevenBitPacking, EveryLengthMatchesTheBitByBitDefinition)
{
    juce::Random random (42);
    for (int length = 0; length < 200; ++length)
    {
        Bytes input (static_cast<size_t> (length));
        for (auto& b : input)
            b = static_cast<uint8_t> (random.nextInt (256));

        Bytes expected;
        for (int pos = 0; pos < length; pos += 7)
        {
            const int n = std::min (7, length - pos);
            uint8_t top = 0;
            for (int i = 0; i < n; ++i)
                if (input[static_cast<size_t> (pos + i)] & 0x80)
                    top |= static_cast<uint8_t> (1 << (6 - i));
            expected.push_back (top);
            for (int i = 0; i < n; ++i)
                expected.push_back (input[static_cast<size_t> (pos + i)] & 0x7F);
        }
        ASSERT_EQ (pack (input), expected) << length;
        ASSERT_EQ (decodeSevenBitGroups (expected.data(), static_cast<int> (expected.size())), input) << length;
    }
}

// Six message bytes pack to seven; with six leading bytes and the F7 that makes 14. The decoder
// has to stop at the first F7, since the F0 F7 pairs arrive in the same MIDI message.
TEST (SysexFrame, PaddedFrameInOneMidiMessageIsReadUpToItsOwnEnd)
{
    // A reply with one payload byte: the frame is short enough to be padded with F0 F7 pairs.
    auto reply = std::make_shared<norvane::MidiRpcMessage> (Bytes { 0x00, 0x07, 0x00, 0x03, 0x90, 0x00 });
    RecordingPort port;
    MidiOutputStream stream (&port);
    sendMessageAsSysex (stream, *reply);
    ASSERT_EQ (port.sent.size(), 1u);
    ASSERT_EQ (port.sent[0].size(), 20u) << "14 bytes of frame, then three F0 F7 pairs";

    const auto received = receiveSysexFrame (port.sent[0].data(), static_cast<int> (port.sent[0].size()));
    ASSERT_NE (received, nullptr);
    EXPECT_EQ (received->data, reply->data) << "the padding is not read as payload";
}

namespace
{
// A reply long enough to need no padding, with payload bytes of every top bit.
Bytes wholeReplyFrame (uint16_t seqNr)
{
    // The 16 bytes pack to 19, so the frame is 26 long. Having no padding matters to the callers
    // that cut the frame: a shortened padded frame could still contain the whole frame.
    const Bytes bytes { static_cast<uint8_t> (seqNr >> 8), static_cast<uint8_t> (seqNr), 0x00, 0x05, 0x83, 0x01, 0x80, 0x7F, 0xFF, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70 };
    const norvane::MidiRpcMessage reply (bytes);
    RecordingPort port;
    MidiOutputStream stream (&port);
    sendMessageAsSysex (stream, reply);
    EXPECT_EQ (port.sent.size(), 1u);
    EXPECT_GE (port.sent[0].size(), 20u) << "unpadded";
    return port.sent[0];
}

// Returns empty bytes for a frame that does not decode, so a caller must rule out an empty result
// before using it as the expected value.
Bytes dataOf (const Bytes& frame)
{
    auto message = receiveSysexFrame (frame.data(), static_cast<int> (frame.size()));
    return message != nullptr ? message->data : Bytes {};
}

Bytes glued (std::initializer_list<Bytes> pieces)
{
    Bytes all;
    for (const auto& piece : pieces)
        all.insert (all.end(), piece.begin(), piece.end());
    return all;
}
} // namespace

// MIDI allows real-time bytes in the middle of other messages. The position runs up to and
// including frame.size(), so the byte is also tried before the F0 and after the F7; it must
// neither count as a dropped piece nor be logged.
TEST (SysexFrame, RealTimeBytesAnywhereInAFrameAreTakenOutBeforeDecoding)
{
    ferrin::testing::ScopedLogCapture log;
    const auto frame = wholeReplyFrame (7);
    const auto expected = dataOf (frame);
    ASSERT_FALSE (expected.empty());

    for (uint8_t realTime : { uint8_t { 0xF8 }, uint8_t { 0xFA }, uint8_t { 0xFE }, uint8_t { 0xFF } })
        for (size_t at = 0; at <= frame.size(); ++at)
        {
            auto withRealTime = frame;
            withRealTime.insert (withRealTime.begin() + static_cast<std::ptrdiff_t> (at), realTime);
            const auto received = receiveSysexFrames (withRealTime.data(), static_cast<int> (withRealTime.size()));
            ASSERT_EQ (received.messages.size(), 1u) << int (realTime) << " at " << at;
            EXPECT_EQ (received.messages[0]->data, expected) << int (realTime) << " at " << at;
            EXPECT_EQ (received.dropped, 0);
        }
    EXPECT_TRUE (log.sink().lines().empty());
}

TEST (SysexFrame, OnlyWholeFramesAreDecodedAndEveryOtherPieceIsDroppedWithOneLine)
{
    ferrin::testing::ScopedLogCapture log;
    const auto first = wholeReplyFrame (1);
    const auto second = wholeReplyFrame (2);
    const auto half = Bytes (first.begin(), first.begin() + static_cast<std::ptrdiff_t> (first.size() / 2));
    const auto withoutEnd = Bytes (first.begin(), first.end() - 1);
    auto withNoteOn = first;
    // Position 10 lies in the packed data, so the status byte 0x90 interrupts the frame. The
    // start, the note-on and the remainder with its F7 count as one dropped piece.
    withNoteOn.insert (withNoteOn.begin() + 10, { 0x90, 0x40, 0x7F });

    struct Case
    {
        const char* name;
        Bytes bytes;
        std::vector<uint16_t> seqNrs;
        int dropped;
    };
    // A new F0 ends an unfinished frame, so the half is dropped and the frame behind it still
    // decodes. Empty F0 F7 pairs count neither as messages nor as dropped pieces.
    const std::vector<Case> cases {
        { "half a frame", half, {}, 1 },
        { "a frame without its F7", withoutEnd, {}, 1 },
        { "a note-on inside a frame", withNoteOn, {}, 1 },
        { "two frames glued", glued ({ first, second }), { 1, 2 }, 0 },
        { "half a frame, then the whole resend", glued ({ half, second }), { 2 }, 1 },
        { "a frame, then half of the next", glued ({ first, half }), { 1 }, 1 },
        { "stray data bytes after a frame", glued ({ first, { 0x01, 0x02 } }), { 1 }, 1 },
        { "padding after two frames", glued ({ first, second, { 0xF0, 0xF7, 0xF0, 0xF7 } }), { 1, 2 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        log.sink().clear();
        const auto received = receiveSysexFrames (c.bytes.data(), static_cast<int> (c.bytes.size()));
        std::vector<uint16_t> seqNrs;
        for (const auto& message : received.messages)
            seqNrs.push_back (message->getSeqNr());
        EXPECT_EQ (seqNrs, c.seqNrs);
        EXPECT_EQ (received.dropped, c.dropped);
        EXPECT_EQ (log.sink().lines().size(), static_cast<size_t> (c.dropped));
        // The single-frame form takes only a message that was exactly one frame.
        const bool exactlyOne = c.seqNrs.size() == 1 && c.dropped == 0;
        // A half followed by a whole frame yields one message above but null here, because a piece
        // was dropped.
        EXPECT_EQ (receiveSysexFrame (c.bytes.data(), static_cast<int> (c.bytes.size())) != nullptr, exactlyOne);
    }

    // Every cut of a frame short of its F7 is dropped, never decoded as a shorter payload.
    for (size_t length = 1; length < first.size(); ++length)
    {
        // The lengths run from the F0 alone to 25 of the 26 bytes, where just the F7 is absent.
        const auto received = receiveSysexFrames (first.data(), static_cast<int> (length));
        EXPECT_TRUE (received.messages.empty()) << length;
        EXPECT_EQ (received.dropped, 1) << length;
    }
}
