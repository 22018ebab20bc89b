#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The self-checking block in which a data slot's content travels: a 31-byte big-endian header,
// the data, the CRC-32 of the data, a trailer word and an end marker.
inline constexpr uint32_t payloadHeadMarker = 0xAC11D303;
inline constexpr uint32_t payloadTailMarker = 0xAAA1DAAA;
inline constexpr size_t payloadHeaderSize = 31;
inline constexpr size_t payloadTrailerSize = 12;

struct DevicePayload
{
    // Header fields in block order; only the markers, the version, the length and the chunked
    // flag mean anything here, the others are the device's and are carried as read.
    uint32_t headMarker = 0;
    uint8_t formatVersion = 0;
    uint16_t field5 = 0;
    uint16_t field7 = 0;
    uint32_t field9 = 0;
    uint32_t field13 = 0;
    uint32_t field17 = 0;
    uint32_t field21 = 0;
    uint32_t dataLength = 0;
    uint8_t chunked = 0;
    uint8_t field30 = 0;

    std::vector<uint8_t> data;
    uint32_t crc = 0;
    uint32_t trailerWord = 0; // 0 below format version 2, whatever the bytes hold
    uint32_t tailMarker = 0;

    // False when the block ends before a field that its header or chunk chain places in it; the
    // fields past the end then stay 0 and `data` holds only what the block has.
    bool complete = false;
};

// Reads the layout without validating it and never outside the block.
DevicePayload parsePayload (const std::vector<uint8_t>& bytes);

// Checks the markers, that the block holds everything it declares, and the CRC, logging the
// first failure at error level.
bool verifyPayload (const std::vector<uint8_t>& bytes);

// The block that the sample upload to a data slot sends around its data: fixed header values,
// format version 1, not chunked, trailer word = data length.
std::vector<uint8_t> buildDevicePayload (const uint8_t* data, size_t size);

// The same block in its three parts, for writers that send the data from where it lies.
std::vector<uint8_t> buildDevicePayloadHeader (size_t dataSize);
std::vector<uint8_t> buildDevicePayloadTrailer (const uint8_t* data, size_t size);

inline std::vector<uint8_t> buildDevicePayload (const std::vector<uint8_t>& data)
{
    return buildDevicePayload (data.data(), data.size());
}
