/*
 * Converts the header of a transaction chunk between a struct and 28 bytes with big-endian
 * numbers, and computes the chunk checksum. forChunk fills the fields, writeTo lays them out,
 * parse reads them back and sameTransactionAs tells whether two headers belong together. writeTo
 * and parse repeat the same offsets, so a change in one must be made in the other.
 */
#include "device_link/am_async_data_header.h"

#include <numeric>

namespace norvane::midi_rpc
{
namespace
{
uint32_t readBigEndian (const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Fills from the last byte backwards: 0x1234 in 2 bytes becomes 0x12, 0x34. Higher bits that do
// not fit are dropped.
void writeBigEndian (uint8_t* p, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        p[i] = static_cast<uint8_t> (value);
}
} // namespace

AmAsyncDataHeader AmAsyncDataHeader::forChunk (uint8_t channel, uint32_t transactionId, uint32_t offset, bool compressed,
                                               uint32_t totalLength, uint16_t chunkLength, uint16_t checksum)
{
    AmAsyncDataHeader h;
    // The subtraction wraps to 8 bits: channel 2 is stored as 226.
    h.channelByte = static_cast<uint8_t> (channel - 32);
    h.version = protocolVersion;
    h.transactionId = transactionId;
    h.headerWord6 = 0xFFFFFFFFu;
    h.offset = offset;
    h.headerByte14 = 1;
    h.headerByte15 = 0;
    h.headerWord16 = 0;
    // One word carries both the compressed flag and the total length, so the length is masked to
    // keep it from touching the flag.
    h.lengthWord = (compressed ? compressedFlag : 0u) | (totalLength & lengthMask);
    h.chunkLength = chunkLength;
    h.checksum = checksum;
    h.headerWord26 = 0;
    return h;
}

// Needs 28 readable bytes at b. The fields are taken as they come; neither version nor checksum is
// compared here.
AmAsyncDataHeader AmAsyncDataHeader::parse (const uint8_t* b)
{
    AmAsyncDataHeader h;
    h.channelByte = b[0];
    h.version = b[1];
    h.transactionId = readBigEndian (b + 2, 4);
    h.headerWord6 = readBigEndian (b + 6, 4);
    h.offset = readBigEndian (b + 10, 4);
    h.headerByte14 = b[14];
    h.headerByte15 = b[15];
    h.headerWord16 = static_cast<uint16_t> (readBigEndian (b + 16, 2));
    h.lengthWord = readBigEndian (b + 18, 4);
    h.chunkLength = static_cast<uint16_t> (readBigEndian (b + 22, 2));
    h.checksum = static_cast<uint16_t> (readBigEndian (b + 24, 2));
    h.headerWord26 = static_cast<uint16_t> (readBigEndian (b + 26, 2));
    return h;
}

void AmAsyncDataHeader::writeTo (uint8_t* b) const
{
    b[0] = channelByte;
    b[1] = version;
    writeBigEndian (b + 2, transactionId, 4);
    writeBigEndian (b + 6, headerWord6, 4);
    writeBigEndian (b + 10, offset, 4);
    b[14] = headerByte14;
    b[15] = headerByte15;
    writeBigEndian (b + 16, headerWord16, 2);
    writeBigEndian (b + 18, lengthWord, 4);
    writeBigEndian (b + 22, chunkLength, 2);
    writeBigEndian (b + 24, checksum, 2);
    writeBigEndian (b + 26, headerWord26, 2);
}

// offset, chunkLength and checksum are left out because they can differ between chunks of one
// transaction; headerWord16 and headerWord26 are not compared either. Comparing lengthWord makes
// the total length and the compressed flag agree.
bool AmAsyncDataHeader::sameTransactionAs (const AmAsyncDataHeader& o) const
{
    return channelByte == o.channelByte && version == o.version && transactionId == o.transactionId
        && headerWord6 == o.headerWord6 && headerByte14 == o.headerByte14 && headerByte15 == o.headerByte15
        && lengthWord == o.lengthWord;
}

// The byte sum modulo 65536: 300 bytes of 255 add up to 76500, which gives 10964.
uint16_t checksum16 (const uint8_t* data, unsigned length)
{
    if (data == nullptr)
        return 0;
    return static_cast<uint16_t> (std::accumulate (data, data + length, 0u));
}
} // namespace norvane::midi_rpc
