#pragma once

#include <cstdint>

namespace norvane::midi_rpc
{
// The 28-byte header in front of every chunk of an engine transaction, fields in host order.
struct AmAsyncDataHeader
{
    static constexpr int size = 28;
    static constexpr uint8_t protocolVersion = 2;
    static constexpr uint32_t compressedFlag = 0x80000000u;
    static constexpr uint32_t lengthMask = 0x7FFFFFFFu;

    uint8_t channelByte = 0;
    uint8_t version = 0;
    uint32_t transactionId = 0;
    uint32_t headerWord6 = 0;
    uint32_t offset = 0;
    uint8_t headerByte14 = 0;
    uint8_t headerByte15 = 0;
    uint16_t headerWord16 = 0;
    uint32_t lengthWord = 0;
    uint16_t chunkLength = 0;
    uint16_t checksum = 0;
    uint16_t headerWord26 = 0;

    uint32_t totalLength() const { return lengthWord & lengthMask; }
    bool isCompressed() const { return (lengthWord & compressedFlag) != 0; }

    // The header the sender puts in front of a chunk; channelByte carries the channel minus 32.
    static AmAsyncDataHeader forChunk (uint8_t channel, uint32_t transactionId, uint32_t offset, bool compressed,
                                       uint32_t totalLength, uint16_t chunkLength, uint16_t checksum);

    // Big-endian wire form; `bytes` holds at least `size` bytes.
    static AmAsyncDataHeader parse (const uint8_t* bytes);
    void writeTo (uint8_t* bytes) const;

    // The fields that must agree between all chunks of one transaction.
    bool sameTransactionAs (const AmAsyncDataHeader& other) const;
};

// Sum of all bytes modulo 65536.
uint16_t checksum16 (const uint8_t* data, unsigned length);
} // namespace norvane::midi_rpc
