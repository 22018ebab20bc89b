/*
 * Converts between mono samples and the byte block of a sample slot, with no state kept between
 * calls. Encoding takes floats and a name, runs the name through the alphabet filter and fills one
 * buffer with header and samples. Decoding gives back 16-bit integers rather than floats, does not
 * read the name, and reports a malformed block through ok and error.
 */
#include "jobs/sample_block.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace
{
// Upper-case letters, the Windows-1252 bytes of Å Ä Ö Ü ß Æ Ø Ç Ñ, digits, symbols and the blank.
constexpr uint8_t sampleNameAlphabet[] = { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
                                           'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 0xC5, 0xC4, 0xD6, 0xDC,
                                           0xDF, 0xC6, 0xD8, 0xC7, 0xD1, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
                                           '~', '!', '@', '#', '$', '%', '^', '&', '(', ')', '_', '+', '-', '=', ' ' };
static_assert (sizeof (sampleNameAlphabet) == 60);

constexpr char sampleMagic[] = { 'S', 'A', 'M', 'P' };
constexpr size_t countOffset = 8;
constexpr size_t nameOffset = 12;

bool inAlphabet (uint8_t byte)
{
    return std::find (std::begin (sampleNameAlphabet), std::end (sampleNameAlphabet), byte) != std::end (sampleNameAlphabet);
}

void putBigEndian32 (uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t> (value >> (24 - 8 * i));
}

uint32_t readBigEndian32 (const uint8_t* at)
{
    // Each byte is widened before its shift: as an int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return (uint32_t { at[0] } << 24) | (uint32_t { at[1] } << 16) | (uint32_t { at[2] } << 8) | uint32_t { at[3] };
}
} // namespace

std::vector<uint8_t> filterSampleBlockName (const juce::String& name)
{
    std::vector<uint8_t> kept;
    // The limit counts bytes kept, not bytes read, so "a*b" gives A and B and the dropped star
    // uses up no room.
    for (const char* c = name.toRawUTF8(); *c != 0 && kept.size() < sampleBlockNameSize; ++c)
    {
        auto byte = static_cast<uint8_t> (*c);
        // Bytes from 0x80 up are left alone: toupper of a negative char is undefined.
        if (byte < 0x80)
            byte = static_cast<uint8_t> (std::toupper (byte));
        if (inAlphabet (byte))
            kept.push_back (byte);
    }
    return kept;
}

std::vector<uint8_t> encodeSampleBlock (const juce::String& name, const std::vector<float>& samples)
{
    // The zero fill supplies the header's unused bytes and the padding of a short name, so only
    // the magic, count, name and samples are written below.
    std::vector<uint8_t> block (sampleBlockHeaderSize + 2 * samples.size(), 0);
    std::memcpy (block.data(), sampleMagic, sizeof (sampleMagic));
    putBigEndian32 (block.data() + countOffset, static_cast<uint32_t> (samples.size()));
    const auto filtered = filterSampleBlockName (name);
    std::copy (filtered.begin(), filtered.end(), block.begin() + nameOffset);

    auto* out = block.data() + sampleBlockHeaderSize;
    for (const auto x : samples)
    {
        // The inner clamp keeps large floats within what lrintf can return as a long; the outer
        // one limits to 16 bits. 0.5 becomes 16384, while 1.0 becomes 32768 and is cut to 32767.
        const auto value = static_cast<int16_t> (std::clamp (std::lrintf (std::clamp (x, -2.0f, 2.0f) * 32768.0f), -32768L, 32767L));
        *out++ = static_cast<uint8_t> (static_cast<uint16_t> (value) >> 8);
        *out++ = static_cast<uint8_t> (static_cast<uint16_t> (value));
    }
    return block;
}

DecodedSampleBlock decodeSampleBlock (const std::vector<uint8_t>& block)
{
    DecodedSampleBlock decoded;
    if (block.size() < sizeof (sampleMagic) || std::memcmp (block.data(), sampleMagic, sizeof (sampleMagic)) != 0)
    {
        decoded.error = "Invalid sample header.";
        return decoded;
    }
    if (block.size() < countOffset + 4)
    {
        decoded.error = "Sample data is truncated.";
        return decoded;
    }

    // Held in 64 bits so that doubling a count near the 32-bit maximum cannot wrap and slip past
    // the check. A count of 3 needs 64 + 6 = 70 bytes.
    const uint64_t count = readBigEndian32 (block.data() + countOffset);
    // Sample i lies at 64 + 2i; the last one must end within the block. A count of 0 needs nothing
    // beyond the count itself.
    if (count > 0 && sampleBlockHeaderSize + 2 * count > block.size())
    {
        decoded.error = "Sample data is truncated.";
        return decoded;
    }

    decoded.samples.resize (static_cast<size_t> (count));
    for (size_t i = 0; i < decoded.samples.size(); ++i)
    {
        const auto* in = block.data() + sampleBlockHeaderSize + 2 * i;
        // The two bytes are joined as unsigned and then reinterpreted as signed: FF FE is 65534,
        // which becomes -2.
        decoded.samples[i] = static_cast<int16_t> (static_cast<uint16_t> ((in[0] << 8) | in[1]));
    }
    decoded.ok = true;
    return decoded;
}
