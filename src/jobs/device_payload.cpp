/*
 * Parses, checks and builds the block around a data slot's content. Parsing and checking share one
 * field reader, which fills in the header and trailer and returns the offset where the data ends;
 * the parser then copies the data out, while the check runs its CRC over the bytes in place.
 * Building joins a header, the data and a trailer, and the header must keep the offsets that the
 * field reader uses.
 */
#include "jobs/device_payload.h"

#include <algorithm>

#include "base/log.h"
#include "device_link/crc32.h"

namespace
{
// Reads big-endian fields from a block, leaving a field 0 and clearing `inside` once one would
// reach past the end.
class BlockReader
{
public:
    explicit BlockReader (const std::vector<uint8_t>& b) : bytes (b) {}

    template <typename T>
    T read (size_t at)
    {
        // The offset is compared first so that the subtraction cannot wrap. In a 10-byte block a
        // 4-byte read at 6 passes (10 - 6 = 4), and one at 7 fails.
        if (at > bytes.size() || bytes.size() - at < sizeof (T))
        {
            // Nothing sets this back to true, so one test after a run of reads covers them all.
            inside = false;
            return 0;
        }
        T value = 0;
        for (size_t i = 0; i < sizeof (T); ++i)
            value = static_cast<T> ((value << 8) | bytes[at + i]);
        return value;
    }

    bool fits (size_t at, size_t length) const { return at <= bytes.size() && bytes.size() - at >= length; }

    const std::vector<uint8_t>& bytes;
    bool inside = true;
};

void putBigEndian (std::vector<uint8_t>& out, uint32_t value, int width)
{
    // Highest byte first: for width 2 the shifts are 8 and 0, so 0x000D goes out as 00 0D.
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.push_back (static_cast<uint8_t> (value >> shift));
}

// Walks a chunk chain from `from`; returns the offset after its terminating zero length, or 0
// when the chain runs past the block.
size_t endOfChunkChain (BlockReader& in, size_t from)
{
    auto p = from;
    // Each round moves at least 4 bytes on, so the walk ends. A chunk of 3 bytes at offset 31
    // moves p to 35 and then 38; a zero length there ends the chain and 42 is returned. The length
    // words are therefore part of the range that is copied and checksummed.
    for (;;)
    {
        const auto length = in.read<uint32_t> (p);
        if (! in.inside)
            return 0;
        p += 4;
        if (length == 0)
            return p;
        if (! in.fits (p, length))
            return 0;
        p += length;
    }
}

// Reads every field but the data, which lies from payloadHeaderSize to the returned offset (the
// block's end when it overruns the block).
size_t readFields (const std::vector<uint8_t>& bytes, DevicePayload& payload)
{
    BlockReader in (bytes);
    payload.headMarker = in.read<uint32_t> (0);
    payload.formatVersion = in.read<uint8_t> (4);
    payload.field5 = in.read<uint16_t> (5);
    payload.field7 = in.read<uint16_t> (7);
    payload.field9 = in.read<uint32_t> (9);
    payload.field13 = in.read<uint32_t> (13);
    payload.field17 = in.read<uint32_t> (17);
    payload.field21 = in.read<uint32_t> (21);
    payload.dataLength = in.read<uint32_t> (25);
    payload.chunked = in.read<uint8_t> (29);
    payload.field30 = in.read<uint8_t> (30);
    // The offset is at most the header size here, so the parser copies no data, and `complete`
    // keeps its false.
    if (! in.inside)
        return std::min (bytes.size(), payloadHeaderSize);

    const auto start = payloadHeaderSize;
    // 0 can stand for an overrun because a real end is never below 31, even when there is no data.
    // The declared length counts only for a block that is not chunked.
    size_t end = 0;
    if (payload.chunked == 0)
        end = in.fits (start, payload.dataLength) ? start + payload.dataLength : 0;
    else
        end = endOfChunkChain (in, start);
    if (end == 0)
        return bytes.size(); // nothing is taken beyond what the block holds, whatever it declares

    payload.crc = in.read<uint32_t> (end);
    // The word takes up its 4 bytes in every version, so the tail marker is at end + 8 even where
    // the word is reported as 0.
    const auto trailerWord = in.read<uint32_t> (end + 4);
    payload.trailerWord = payload.formatVersion >= 2 ? trailerWord : 0;
    payload.tailMarker = in.read<uint32_t> (end + 8);
    payload.complete = in.inside;
    return end;
}
} // namespace

DevicePayload parsePayload (const std::vector<uint8_t>& bytes)
{
    DevicePayload payload;
    const auto end = readFields (bytes, payload);
    // With no data, or a header cut short, the vector stays empty.
    if (end > payloadHeaderSize)
        payload.data.assign (bytes.begin() + static_cast<std::ptrdiff_t> (payloadHeaderSize),
                             bytes.begin() + static_cast<std::ptrdiff_t> (end));
    return payload;
}

bool verifyPayload (const std::vector<uint8_t>& bytes)
{
    // The data is checked where it lies: a copy would cost as much as the CRC itself.
    DevicePayload payload;
    const auto end = readFields (bytes, payload);
    if (payload.headMarker != payloadHeadMarker)
    {
        ferrin::log::error ("Wrong head");
        return false;
    }
    // This has to come before the checksum: for a block shorter than 31 bytes `end` is the block's
    // size, and `end - payloadHeaderSize` would wrap to a huge length.
    if (! payload.complete)
    {
        ferrin::log::error ("Payload of {} bytes ends before the data and trailer it declares", bytes.size());
        return false;
    }
    if (payload.tailMarker != payloadTailMarker)
    {
        ferrin::log::error ("Wrong tail");
        return false;
    }
    const auto computed = norvane::computeCrc32 (0xFFFFFFFF, bytes.data() + payloadHeaderSize, end - payloadHeaderSize);
    if (computed != payload.crc)
    {
        ferrin::log::error ("Incorrect checksum: {}. Expected: {}", computed, payload.crc);
        return false;
    }
    return true;
}

std::vector<uint8_t> buildDevicePayloadHeader (size_t dataSize)
{
    std::vector<uint8_t> out;
    out.reserve (payloadHeaderSize);
    // The widths add up to the header size: 4 + 1 + 2 + 2 + 5 * 4 + 1 + 1 = 31. The data length
    // lands at offset 25 and the chunked flag at 29, where the field reader looks for them.
    putBigEndian (out, payloadHeadMarker, 4);
    out.push_back (1);
    putBigEndian (out, 0x0008, 2);
    putBigEndian (out, 0x000D, 2);
    putBigEndian (out, 0, 4);
    putBigEndian (out, 8, 4);
    putBigEndian (out, 0, 4);
    putBigEndian (out, 0, 4);
    putBigEndian (out, static_cast<uint32_t> (dataSize), 4);
    out.push_back (0);
    out.push_back (0x0C);
    return out;
}

std::vector<uint8_t> buildDevicePayloadTrailer (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    out.reserve (payloadTrailerSize);
    // The start value has to match the one used when verifying, or the block would fail its own
    // check.
    putBigEndian (out, norvane::computeCrc32 (0xFFFFFFFF, data, size), 4);
    putBigEndian (out, static_cast<uint32_t> (size), 4);
    putBigEndian (out, payloadTailMarker, 4);
    return out;
}

std::vector<uint8_t> buildDevicePayload (const uint8_t* data, size_t size)
{
    auto out = buildDevicePayloadHeader (size);
    // Room for the whole block is made once, so adding the data and the trailer does not move it
    // again.
    out.reserve (size + payloadHeaderSize + payloadTrailerSize);
    if (size > 0)
        out.insert (out.end(), data, data + size);
    const auto trailer = buildDevicePayloadTrailer (data, size);
    out.insert (out.end(), trailer.begin(), trailer.end());
    return out;
}
