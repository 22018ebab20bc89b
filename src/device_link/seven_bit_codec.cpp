#include "device_link/seven_bit_codec.h"

#include <algorithm>

namespace
{
// Packs one group of 1..7 bytes into out; returns the bytes produced (n + 1).
inline int packGroup (const uint8_t* in, int n, uint8_t* out)
{
    uint8_t top = 0;
    for (int i = 0; i < n; ++i)
    {
        top |= static_cast<uint8_t> ((in[i] >> 7) << (6 - i));
        out[i + 1] = in[i] & 0x7F;
    }
    out[0] = top;
    return n + 1;
}
} // namespace

int encodeSevenBitGroups (const uint8_t* data, Norvane::AbstractOutputStream& target, int length)
{
    // Packed into a local buffer and handed over in blocks: one call per 128 groups instead of
    // one per byte keeps packing close to the speed of a plain copy.
    constexpr int groupsPerBlock = 128;
    uint8_t block[groupsPerBlock * 8];
    int written = 0;
    int filled = 0;
    for (int pos = 0; pos < length; pos += 7)
    {
        filled += packGroup (data + pos, std::min (7, length - pos), block + filled);
        if (filled > (groupsPerBlock - 1) * 8)
        {
            target.write (block, filled);
            written += filled;
            filled = 0;
        }
    }
    if (filled > 0)
    {
        target.write (block, filled);
        written += filled;
    }
    return written;
}

std::vector<uint8_t> decodeSevenBitGroups (const uint8_t* packed, int count)
{
    std::vector<uint8_t> out;
    if (count <= 0)
        return out;
    out.reserve (static_cast<size_t> (count - (count + 7) / 8));
    for (int pos = 0; pos < count; pos += 8)
    {
        const uint8_t top = packed[pos];
        const int n = std::min (7, count - pos - 1);
        for (int i = 0; i < n; ++i)
            out.push_back (static_cast<uint8_t> (packed[pos + 1 + i] | (((top >> (6 - i)) & 1) << 7)));
    }
    return out;
}

SevenBitEncoderAdapterStream::SevenBitEncoderAdapterStream (Norvane::AbstractOutputStream& t, int size)
    : chunkSize (std::max (1, size)), target (&t)
{
    buffer.reserve (static_cast<size_t> (chunkSize));
}

SevenBitEncoderAdapterStream::~SevenBitEncoderAdapterStream() { flush(); }

bool SevenBitEncoderAdapterStream::write (uint8_t byte)
{
    buffer.push_back (byte);
    if (static_cast<int> (buffer.size()) >= chunkSize)
        flush();
    return true;
}

bool SevenBitEncoderAdapterStream::write (const void* data, int length)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    while (length > 0)
    {
        const int room = chunkSize - static_cast<int> (buffer.size());
        const int take = std::min (room, length);
        buffer.insert (buffer.end(), bytes, bytes + take);
        bytes += take;
        length -= take;
        if (static_cast<int> (buffer.size()) >= chunkSize)
            flush();
    }
    return true;
}

bool SevenBitEncoderAdapterStream::flush()
{
    if (! buffer.empty())
    {
        encodeSevenBitGroups (buffer.data(), *target, static_cast<int> (buffer.size()));
        buffer.clear();
    }
    return true;
}
