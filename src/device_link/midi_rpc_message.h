#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/limits.h"
#include "device_link/output_stream.h"

namespace norvane
{
// The process-wide sequence counter shared by every device and both transports.
std::atomic<uint16_t>& rpcSequenceCounter();

// A declared block length is honoured with zero bytes past the payload's end, but only this far:
// a short reply declaring gigabytes must not make the receive thread allocate them.
inline constexpr int32_t maxBlockZeroFill = ferrin::limits::deviceBlockZeroFill;

// A device reads a string field up to this many characters and takes the next one for the start of
// the following field: a longer path would name another file.
inline constexpr size_t maxDeviceStringLength = ferrin::limits::deviceStringLength;

// One remote-procedure-call message: a 5-byte header (seqNr, answeredSeqNr, id) and typed fields.
class MidiRpcMessage
{
public:
    // Build constructor: draws a non-zero seqNr and writes the header.
    explicit MidiRpcMessage (uint8_t id);
    // Parse constructor of the generic message; the caller guarantees at least 5 bytes.
    explicit MidiRpcMessage (const std::vector<uint8_t>& bytes);
    MidiRpcMessage (const MidiRpcMessage& other);
    MidiRpcMessage& operator= (const MidiRpcMessage&) = delete;
    virtual ~MidiRpcMessage() = default;

    virtual uint16_t getSeqNr() const { return seqNr.load(); }
    virtual uint16_t getAnsweredSeqNr() const { return answeredSeqNr; }

    std::atomic<uint16_t> seqNr { 0 };
    uint16_t answeredSeqNr = 0;
    uint8_t id = 0;
    std::vector<uint8_t> data;
    Norvane::VectorOutputStream writer { &data };
    int32_t readPos = 0;
    // The character count of the longest string field written (build side).
    size_t longestStringWritten = 0;

    // Field writers (build side).
    void writeUInt8 (uint8_t value);
    void writeUInt16 (uint16_t value);
    void writeUInt32 (uint32_t value);
    void writeUInt64 (uint64_t value);
    bool writeCString (const std::string& text);
    void writeBlock (const void* bytes, int length);

    // Field readers (parse side): too few bytes read as 0/false/empty and leave readPos alone.
    uint8_t readUInt8();
    bool readBool();
    uint16_t readUInt16();
    uint32_t readUInt32();
    int32_t readInt32();
    uint64_t readUInt64();
    int64_t readInt64();
    std::string readCString();
    std::vector<uint8_t> readBlock (int32_t n);

    // Bytes between readPos and the end of the message.
    int32_t remaining() const;

private:
    uint64_t readBigEndian (int bytes);
};

// An empty pointer for 4 bytes or fewer.
std::shared_ptr<MidiRpcMessage> createGenericRpcMessage (const std::vector<uint8_t>& bytes);
} // namespace norvane
