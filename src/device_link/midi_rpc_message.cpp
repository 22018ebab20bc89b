/*
 * Builds and parses messages whose integers are big-endian. A built message starts with its header
 * and grows as the field writers append to data through writer; a parsed one copies the received
 * bytes and the readers move readPos through them. Fields carry no tags, so they must be read in
 * the order and widths in which they were written.
 */
#include "device_link/midi_rpc_message.h"

#include <algorithm>

namespace norvane
{
std::atomic<uint16_t>& rpcSequenceCounter()
{
    static std::atomic<uint16_t> counter { 0 };
    return counter;
}

MidiRpcMessage::MidiRpcMessage (uint8_t commandId) : id (commandId)
{
    uint16_t next = 0;
    // fetch_add returns the value before the increment and the 16-bit counter wraps, so after
    // 65535 it yields 0, which is skipped, and then 1. The first message of the process gets 1 the
    // same way.
    while (next == 0)
        next = rpcSequenceCounter().fetch_add (1);
    seqNr = next;

    data.reserve (5);
    writeUInt16 (next);
    writeUInt16 (0);
    writeUInt8 (commandId);
}

MidiRpcMessage::MidiRpcMessage (const std::vector<uint8_t>& bytes)
    : seqNr (static_cast<uint16_t> ((bytes[0] << 8) | bytes[1])),
      answeredSeqNr (static_cast<uint16_t> ((bytes[2] << 8) | bytes[3])),
      id (bytes[4]),
      data (bytes),
      readPos (5)
{
}

// The atomic has to be loaded by hand, and writer is left out on purpose: its default initialiser
// points it at this object's own data, not at the vector of the message copied from.
MidiRpcMessage::MidiRpcMessage (const MidiRpcMessage& other)
    : seqNr (other.seqNr.load()),
      answeredSeqNr (other.answeredSeqNr),
      id (other.id),
      data (other.data),
      readPos (other.readPos),
      longestStringWritten (other.longestStringWritten)
{
}

void MidiRpcMessage::writeUInt8 (uint8_t value) { writer.write (value); }

void MidiRpcMessage::writeUInt16 (uint16_t value)
{
    const uint8_t bytes[] = { static_cast<uint8_t> (value >> 8), static_cast<uint8_t> (value) };
    writer.write (bytes, 2);
}

void MidiRpcMessage::writeUInt32 (uint32_t value)
{
    const uint8_t bytes[] = { static_cast<uint8_t> (value >> 24), static_cast<uint8_t> (value >> 16),
                              static_cast<uint8_t> (value >> 8), static_cast<uint8_t> (value) };
    writer.write (bytes, 4);
}

void MidiRpcMessage::writeUInt64 (uint64_t value)
{
    writeUInt32 (static_cast<uint32_t> (value >> 32));
    writeUInt32 (static_cast<uint32_t> (value));
}

bool MidiRpcMessage::writeCString (const std::string& text)
{
    size_t length = 0;
    for (const char c : text)
    {
        // Text is cut at an embedded null, since a reader would take that byte for the end of the
        // field.
        if (c == 0)
            break;
        if (! writer.write (static_cast<uint8_t> (c)))
            return false;
        ++length;
    }
    longestStringWritten = std::max (longestStringWritten, length);
    return writer.write (static_cast<uint8_t> (0));
}

void MidiRpcMessage::writeBlock (const void* bytes, int length) { writer.write (bytes, length); }

int32_t MidiRpcMessage::remaining() const
{
    return std::max<int32_t> (0, static_cast<int32_t> (data.size()) - readPos);
}

uint64_t MidiRpcMessage::readBigEndian (int bytes)
{
    // All or nothing: with 3 bytes left, readUInt32() returns 0 and those 3 bytes stay unread.
    if (remaining() < bytes)
        return 0;
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | data[static_cast<size_t> (readPos++)];
    return value;
}

uint8_t MidiRpcMessage::readUInt8() { return static_cast<uint8_t> (readBigEndian (1)); }
bool MidiRpcMessage::readBool() { return readUInt8() != 0; }
uint16_t MidiRpcMessage::readUInt16() { return static_cast<uint16_t> (readBigEndian (2)); }
uint32_t MidiRpcMessage::readUInt32() { return static_cast<uint32_t> (readBigEndian (4)); }
int32_t MidiRpcMessage::readInt32() { return static_cast<int32_t> (readUInt32()); }
uint64_t MidiRpcMessage::readUInt64() { return readBigEndian (8); }
int64_t MidiRpcMessage::readInt64() { return static_cast<int64_t> (readUInt64()); }

std::string MidiRpcMessage::readCString()
{
    // Collected in a 256-byte buffer on the stack: a string allocates only what it holds, so a
    // listing of many short names costs memory in proportion to the bytes received.
    char buffer[256];
    size_t held = 0;
    while (remaining() > 0)
    {
        const auto byte = data[static_cast<size_t> (readPos++)];
        // The byte that ends the loop is consumed too, be it the terminator or the one after 255
        // characters.
        if (byte == 0 || held >= 255)
            break;
        buffer[held++] = static_cast<char> (byte);
    }
    return std::string (buffer, held);
}

std::vector<uint8_t> MidiRpcMessage::readBlock (int32_t n)
{
    if (n <= 0)
        return {};
    const auto present = std::min (n, remaining());
    // Added in 64 bits so that the sum cannot overflow. With n = 100 and 10 bytes present, the
    // block holds those 10 followed by up to maxBlockZeroFill zeros, and readPos moves by 10 only.
    // The result can be shorter than n.
    const auto size = static_cast<size_t> (std::min<int64_t> (n, int64_t { present } + maxBlockZeroFill));
    std::vector<uint8_t> block (size, 0);
    std::copy_n (data.begin() + readPos, present, block.begin());
    readPos += present;
    return block;
}

std::shared_ptr<MidiRpcMessage> createGenericRpcMessage (const std::vector<uint8_t>& bytes)
{
    // The parse constructor indexes bytes 0 to 4 unchecked.
    if (bytes.size() <= 4)
        return {};
    return std::make_shared<MidiRpcMessage> (bytes);
}
} // namespace norvane
