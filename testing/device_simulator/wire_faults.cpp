/*
 * Damages protocol messages in place for the fault plan. The command id in byte 4 selects the
 * field layout, payload offsets count from the end of the five-byte header, and numbers are
 * big-endian.
 */
#include "testing/device_simulator/wire_faults.h"

#include <algorithm>
#include <optional>

namespace ferrin::testing::wire_faults
{
namespace
{
constexpr size_t headerSize = 5;

uint8_t idOf (const std::vector<uint8_t>& m)
{
    // A message too short to have an id yields 0, which matches none of the layouts here.
    return m.size() > 4 ? m[4] : 0;
}

bool okByteSet (const std::vector<uint8_t>& m)
{
    return m.size() > headerSize && m[headerSize] != 0;
}

void addToU32 (std::vector<uint8_t>& m, size_t payloadOffset, uint32_t delta)
{
    const auto at = headerSize + payloadOffset;
    if (m.size() < at + 4)
        return;
    uint32_t v = (uint32_t { m[at] } << 24) | (uint32_t { m[at + 1] } << 16) | (uint32_t { m[at + 2] } << 8) | m[at + 3];
    // The sum wraps at 32 bits, so adding 1 changes even a CRC of 0xFFFFFFFF.
    v += delta;
    for (int i = 0; i < 4; ++i)
        m[at + static_cast<size_t> (i)] = static_cast<uint8_t> (v >> (24 - 8 * i));
}

// Payload offset of the CRC field of a chunk-carrying request or reply.
std::optional<size_t> crcOffset (const std::vector<uint8_t>& m)
{
    switch (idOf (m))
    {
        case 0x46:
        case 0x47: return 12; // handle, length, offset, crc
        case 0x58: return 8;  // handle, chunkIndex, crc
        case 0x51: return 0;  // crc first
        case 0xB6:
        // One ok byte and four 4-byte fields precede the CRC: 1 + 16 = 17.
        case 0xB7: return okByteSet (m) ? std::optional<size_t> (17) : std::nullopt; // ok, handle, aux, size, offset, crc
        case 0xD5: return okByteSet (m) ? std::optional<size_t> (14) : std::nullopt; // ok, handle, aux, aux2, last, crc
        default: return std::nullopt;
    }
}

void corruptCrc (std::vector<uint8_t>& m)
{
    if (const auto offset = crcOffset (m))
        addToU32 (m, *offset, 1);
}
} // namespace

void corruptRequestCrc (std::vector<uint8_t>& request)
{
    corruptCrc (request);
}

void corruptReplyCrc (std::vector<uint8_t>& reply)
{
    corruptCrc (reply);
}

void truncate (std::vector<uint8_t>& reply, uint32_t keepPayloadBytes)
{
    // The minimum keeps a short reply from being lengthened: keeping 3 bytes cuts a longer one to
    // 8.
    reply.resize (std::min (reply.size(), headerSize + keepPayloadBytes));
}

void oversize (std::vector<uint8_t>& reply, uint32_t extraBytes)
{
    // A one-byte length stops at 255, so 250 raised by 10 becomes 255. Appended junk is limited to
    // 1 << 20 bytes.
    const auto id = idOf (reply);
    if (id == 0x81 && reply.size() > headerSize + 1)
        reply[headerSize + 1] = static_cast<uint8_t> (std::min<uint32_t> (255, reply[headerSize + 1] + extraBytes));
    else if ((id == 0xB6 || id == 0xB7) && okByteSet (reply))
        addToU32 (reply, 9, extraBytes); // ok, handle, aux, size
    else if (id == 0xD5 && okByteSet (reply))
        addToU32 (reply, 18, extraBytes); // ok, handle, aux, aux2, last, crc, length
    else
        reply.insert (reply.end(), std::min<uint32_t> (extraBytes, 1u << 20), uint8_t { 0xEE });
}

void answerOtherSeqNr (std::vector<uint8_t>& reply)
{
    if (reply.size() < headerSize)
        return;
    reply[2] ^= 0x80;
    // The flip turns 0x8000 into 0, which becomes 1 so that the result is never 0.
    if (reply[2] == 0 && reply[3] == 0)
        reply[3] = 1;
}
} // namespace ferrin::testing::wire_faults
