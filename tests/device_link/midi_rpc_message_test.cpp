/*
 * Tests the byte layout of MidiRpcMessage, the sequence counter behind it, the generic message
 * factory and computeCrc32. A message is a five-byte header (sequence number, answered sequence
 * number, id) followed by the payload, with numbers in big-endian order. Writers append to data,
 * while readers advance readPos from 5 and answer missing bytes with zeros instead of failing.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "device_link/crc32.h"
#include "device_link/midi_rpc_message.h"

using norvane::MidiRpcMessage;

namespace
{
// Puts a fixed header before the payload, as a received message has it: sequence number 0x1234,
// answered number 0x0007, then the id.
std::vector<uint8_t> header (std::vector<uint8_t> payload, uint8_t id = 0x81)
{
    // Sized once: an insert after the header trips gcc 12's false -Warray-bounds.
    std::vector<uint8_t> bytes (5 + payload.size());
    const std::vector<uint8_t> head { 0x12, 0x34, 0x00, 0x07, id };
    std::copy (head.begin(), head.end(), bytes.begin());
    std::copy (payload.begin(), payload.end(), bytes.begin() + 5);
    return bytes;
}
} // namespace

TEST (SequenceCounter, StartsAtOneAndSkipsZeroAfterWrapping)
{
    auto& counter = norvane::rpcSequenceCounter();
    // The counter is shared by the whole process, so its value is put back at the end for the
    // other tests.
    const auto saved = counter.load();

    // The counter holds the next number to give out, and 0 is passed over: set to 0, it gives 1
    // and then 2.
    counter = 0;
    EXPECT_EQ (MidiRpcMessage (0x09).getSeqNr(), 1);
    EXPECT_EQ (MidiRpcMessage (0x09).getSeqNr(), 2);

    // 65535 is still given out; the next number would wrap to 0 and becomes 1.
    counter = 65535;
    EXPECT_EQ (MidiRpcMessage (0x09).getSeqNr(), 65535);
    EXPECT_EQ (MidiRpcMessage (0x09).getSeqNr(), 1);

    counter = saved;
}

TEST (MidiRpcMessage, RequestHeaderCarriesSeqNrZeroAnsweredAndId)
{
    const MidiRpcMessage request (0x09);
    const auto seq = request.getSeqNr();
    // The high byte comes first: a sequence number of 0x0102 would give 1, 2, then 0, 0 for the
    // answered number and the id.
    EXPECT_EQ (request.data, (std::vector<uint8_t> { static_cast<uint8_t> (seq >> 8), static_cast<uint8_t> (seq), 0, 0, 0x09 }));
    EXPECT_EQ (request.getAnsweredSeqNr(), 0);
}

TEST (MidiRpcMessage, WritersProduceBigEndianFields)
{
    MidiRpcMessage m (0x01);
    m.writeUInt8 (0xAB);
    m.writeUInt16 (0x1234);
    m.writeUInt32 (0xDEADBEEF);
    m.writeUInt64 (0x0102030405060708ull);
    // The explicit length keeps the zero inside the string. Writing stops there, so "cd" is left
    // out and the payload gets 'a', 'b', 0.
    m.writeCString (std::string ("ab\0cd", 5));
    const uint8_t block[] = { 9, 8, 7 };
    m.writeBlock (block, 3);
    m.writeBlock (block, 0);
    // A length of 0 or below appends nothing, so only the first block shows up in the payload.
    m.writeBlock (block, -1);

    const std::vector<uint8_t> payload (m.data.begin() + 5, m.data.end());
    EXPECT_EQ (payload, (std::vector<uint8_t> { 0xAB, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 'a', 'b', 0, 9, 8, 7 }));
}

TEST (MidiRpcMessage, ParseConstructorReadsHeaderAndDrawsNoSequenceNumber)
{
    auto& counter = norvane::rpcSequenceCounter();
    const auto before = counter.load();
    const MidiRpcMessage m (header ({ 1, 2 }));
    // Parsing must not use up a number, or received messages would leave gaps in those of the
    // requests.
    EXPECT_EQ (counter.load(), before);
    EXPECT_EQ (m.getSeqNr(), 0x1234);
    EXPECT_EQ (m.getAnsweredSeqNr(), 7);
    EXPECT_EQ (m.id, 0x81);
    EXPECT_EQ (m.readPos, 5);

    const MidiRpcMessage copy (m);
    EXPECT_EQ (copy.data, m.data);
    // A copy keeps the number of its source instead of drawing a new one.
    EXPECT_EQ (copy.getSeqNr(), 0x1234);
}

TEST (MidiRpcMessage, ShortFieldsReadAsZeroAndLeaveThePositionAlone)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> payload;
        std::function<void (MidiRpcMessage&)> check;
    };
    const std::vector<Case> cases {
        { "uint32 with 3 bytes, then uint8", { 0xAA, 0xBB, 0xCC }, [] (MidiRpcMessage& m) {
             EXPECT_EQ (m.readUInt32(), 0u);
             // The failed four-byte read consumed nothing, so the next read still finds the first
             // of the three bytes.
             EXPECT_EQ (m.readUInt8(), 0xAA);
         } },
        { "uint16 with 1 byte", { 0x05 }, [] (MidiRpcMessage& m) { EXPECT_EQ (m.readUInt16(), 0); EXPECT_EQ (m.readPos, 5); } },
        { "uint64 with 7 bytes", { 1, 2, 3, 4, 5, 6, 7 }, [] (MidiRpcMessage& m) { EXPECT_EQ (m.readUInt64(), 0u); } },
        { "bool at the end", {}, [] (MidiRpcMessage& m) { EXPECT_FALSE (m.readBool()); EXPECT_EQ (m.readUInt8(), 0); } },
        { "bool non-zero", { 0x02 }, [] (MidiRpcMessage& m) { EXPECT_TRUE (m.readBool()); } },
        { "int32 negative", { 0xFF, 0xFF, 0xFF, 0xFE }, [] (MidiRpcMessage& m) { EXPECT_EQ (m.readInt32(), -2); } },
        { "int64 negative", { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, [] (MidiRpcMessage& m) { EXPECT_EQ (m.readInt64(), -1); } },
        { "cstring without terminator", { 'x', 'y' }, [] (MidiRpcMessage& m) { EXPECT_EQ (m.readCString(), "xy"); EXPECT_EQ (m.remaining(), 0); } },
        { "empty cstring at end", {}, [] (MidiRpcMessage& m) { EXPECT_EQ (m.readCString(), ""); } },
        { "block of 10 with 4 present", { 1, 2, 3, 4 }, [] (MidiRpcMessage& m) {
             EXPECT_EQ (m.readBlock (10), (std::vector<uint8_t> { 1, 2, 3, 4, 0, 0, 0, 0, 0, 0 }));
             // Only the bytes present are consumed: 5 for the header plus 4 gives 9, although the
             // block has 10 bytes.
             EXPECT_EQ (m.readPos, 9);
         } },
        { "block with bit 31 set", { 1, 2 }, [] (MidiRpcMessage& m) {
             // As a signed number this length is negative, which gives an empty block and leaves
             // the position alone.
             EXPECT_TRUE (m.readBlock (static_cast<int32_t> (0x80000000u)).empty());
             EXPECT_EQ (m.readPos, 5);
         } },
        { "block of 0", { 1 }, [] (MidiRpcMessage& m) { EXPECT_TRUE (m.readBlock (0).empty()); EXPECT_EQ (m.readUInt8(), 1); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiRpcMessage m (header (c.payload));
        c.check (m);
    }
}

TEST (MidiRpcMessage, HugeDeclaredBlockIsCappedPastThePayload)
{
    MidiRpcMessage m (header ({ 1, 2, 3 }));
    const auto block = m.readBlock (0x7FFFFFFF);
    // Three bytes are present and about two billion are declared. The zero fill stops at
    // maxBlockZeroFill, so a wrong length can't force a huge allocation.
    EXPECT_EQ (block.size(), 3u + static_cast<size_t> (norvane::maxBlockZeroFill));
    EXPECT_EQ (block[0], 1);
    EXPECT_EQ (block[3], 0);
}

TEST (MidiRpcMessage, CStringKeepsAtMost255CharactersAndConsumesThe256th)
{
    std::vector<uint8_t> payload;
    for (int i = 0; i < 300; ++i)
        payload.push_back (static_cast<uint8_t> ('A' + i % 26));
    payload.push_back (0);
    MidiRpcMessage m (header (payload));

    const auto text = m.readCString();
    ASSERT_EQ (text.size(), 255u);
    EXPECT_EQ (text, std::string (payload.begin(), payload.begin() + 255));
    // The 256th character, payload[255], is consumed but not returned. Reading goes on at
    // payload[256], which is 'A' + 256 % 26 = 'W', while the lost one is 'V'.
    EXPECT_EQ (m.readUInt8(), payload[256]);
}

TEST (MidiRpcMessage, WriteCStringHasNoLengthLimit)
{
    MidiRpcMessage m (0x01);
    m.writeCString (std::string (300, 'q'));
    // 300 characters and the terminator. The writer doesn't cut, although readCString would return
    // only the first 255.
    EXPECT_EQ (m.data.size(), 5u + 301u);
    EXPECT_EQ (m.data.back(), 0);
}

TEST (CreateGenericRpcMessage, NeedsFiveBytes)
{
    // Four bytes can't hold the header, which gives a null message; five are a valid message with
    // an empty payload.
    EXPECT_EQ (norvane::createGenericRpcMessage ({ 1, 2, 3, 4 }), nullptr);
    const auto m = norvane::createGenericRpcMessage ({ 0, 1, 0, 0, 0x81 });
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (m->remaining(), 0);
    EXPECT_EQ (m->id, 0x81);
}

TEST (ComputeCrc32, MatchesTheProtocolsReferenceValues)
{
    struct Case
    {
        std::string input;
        uint32_t expected;
    };
    // These differ from the usual CRC-32 values (0xCBF43926 for "123456789") because a previous
    // value of 0xFFFFFFFF is inverted to a register of 0 at the start. Empty input returns the
    // previous value unchanged.
    for (const auto& c : { Case { "123456789", 0xD202D277u }, Case { "abc", 0x359A672Fu }, Case { "", 0xFFFFFFFFu } })
        EXPECT_EQ (norvane::computeCrc32 (0xFFFFFFFF, c.input.data(), c.input.size()), c.expected) << c.input;

    // Continuing from a previous value equals one pass over the whole.
    const std::string all = "123456789";
    // The result can be passed in again as the previous value, since the inversion at the end is
    // undone at the next start.
    const auto first = norvane::computeCrc32 (0xFFFFFFFF, all.data(), 4);
    EXPECT_EQ (norvane::computeCrc32 (first, all.data() + 4, 5), norvane::computeCrc32 (0xFFFFFFFF, all.data(), 9));
}

TEST (ComputeCrc32, EqualsTheTableLoop)
{
    uint32_t table[256];
    // Builds the table of the reflected polynomial 0xEDB88320, one entry per byte value by eight
    // single-bit steps.
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    // Checks the reference itself against a known entry before anything is compared with it.
    ASSERT_EQ (table[1], 0x77073096u);

    std::vector<uint8_t> bytes (5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t> (i * 31 + 7);
    // Spells out the inversion at the start, which leaves 0; the expectation below inverts the
    // register once more.
    uint32_t reg = ~0xFFFFFFFFu;
    for (auto b : bytes)
        reg = table[(reg ^ b) & 0xFF] ^ (reg >> 8);
    EXPECT_EQ (norvane::computeCrc32 (0xFFFFFFFF, bytes.data(), bytes.size()), ~reg);
}
