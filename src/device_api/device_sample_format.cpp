/*
 * Writes and reads device sample files. Encoding goes in a fixed order: checkDeviceSampleShape
 * turns the frame count into a byte count, startDeviceSampleFile sizes the vector and writes the
 * header, and the samples are then filled in behind it. encodeAudioBufferForDevice does all of
 * this for samples that are already 16-bit. decodeDeviceSample goes the other way and treats the
 * header's length as a claim to be compared with the bytes that arrived.
 */
#include "device_api/device_sample_format.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/log.h"

namespace norvane::midi_rpc
{
namespace
{
// Shifts make the byte order independent of the host: 48000 is 0xBB80 and is stored as 00 00 BB
// 80.
void put32 (uint8_t* p, uint32_t v)
{
    p[0] = uint8_t (v >> 24);
    p[1] = uint8_t (v >> 16);
    p[2] = uint8_t (v >> 8);
    p[3] = uint8_t (v);
}

uint32_t get32 (const uint8_t* p)
{
    return uint32_t (p[0]) << 24 | uint32_t (p[1]) << 16 | uint32_t (p[2]) << 8 | uint32_t (p[3]);
}

const juce::String maximumSizeText ("Maximum file size exceeded");
const juce::String invalidRateText ("Invalid sample rate");
} // namespace

// `destination` must have room for the whole header. Bytes 0, 2, 3 and those from 21 on belong to
// no field and stay zero from the memset.
void writeDeviceSampleHeader (const DeviceSampleHeader& header, uint8_t* destination)
{
    std::memset (destination, 0, deviceSampleHeaderSize);
    destination[1] = header.stereo ? 1 : 0;
    put32 (destination + 4, header.dataLength);
    put32 (destination + 8, header.sampleRate);
    put32 (destination + 12, static_cast<uint32_t> (header.loopStart));
    put32 (destination + 16, static_cast<uint32_t> (header.loopEnd));
    destination[20] = header.loopType;
}

DeviceSampleHeader readDeviceSampleHeader (const uint8_t* source)
{
    DeviceSampleHeader header;
    // Any nonzero value counts as stereo, although the writer stores only 0 or 1.
    header.stereo = source[1] != 0;
    header.dataLength = get32 (source + 4);
    header.sampleRate = get32 (source + 8);
    // The cast restores the sign: a loop start of -1 is stored as FFFFFFFF and comes back as -1.
    header.loopStart = static_cast<int32_t> (get32 (source + 12));
    header.loopEnd = static_cast<int32_t> (get32 (source + 16));
    header.loopType = source[20];
    return header;
}

int16_t floatToDeviceSample (float value)
{
    // The upper bound lies just below 1 because 1.0 times 2147483648 does not fit an int32_t; the
    // largest input gives 32767.
    const float clamped = std::clamp (value, -1.0f, 0.99999988f);
    const auto wide = static_cast<int32_t> (static_cast<double> (clamped) * 2147483648.0);
    // 0.5 becomes 1073741824 and then 16384. The shift rounds down, not towards zero, so -0.00001
    // becomes -21474 and then -1.
    return static_cast<int16_t> (wide >> 16);
}

// The rate test is a negated range, so NaN is refused too. `dataLength` is already set when the
// size is refused, so it counts only on success.
RpcCallResult checkDeviceSampleShape (int64_t numSamples, bool stereo, double sampleRate, int64_t& dataLength)
{
    if (numSamples < 0)
        return { false, "Invalid arguments" };
    // The header keeps the integer part of the rate; anything below 1 Hz would divide by zero later.
    if (! (sampleRate >= 1.0 && sampleRate < 2147483648.0))
        return { false, invalidRateText };

    // Frames times channels times two bytes, in 64 bits: 48000 frames take 96000 bytes in mono and
    // 192000 in stereo.
    dataLength = numSamples * (stereo ? 2 : 1) * 2;
    if (dataLength > maxDeviceSampleDataBytes)
        return { false, maximumSizeText };
    return { true, {} };
}

void startDeviceSampleFile (std::vector<uint8_t>& out, const DeviceSampleHeader& header)
{
    // resize zeroes only the elements it adds, so without the clear a reused vector would keep old
    // sample bytes.
    out.clear();
    out.resize (static_cast<size_t> (header.dataLength) + deviceSampleHeaderSize, 0);
    writeDeviceSampleHeader (header, out.data());
}

RpcCallResult encodeAudioBufferForDevice (const std::vector<int16_t>& samples,
                                          std::vector<uint8_t>& out,
                                          bool stereo,
                                          int numSamples,
                                          double sampleRate,
                                          uint8_t loopType,
                                          int loopStart,
                                          int loopEnd)
{
    int64_t length = 0;
    if (auto shape = checkDeviceSampleShape (numSamples, stereo, sampleRate, length); ! shape.ok)
        return shape;

    // Counts single values, not frames: 1000 stereo frames need 2000. A shorter input is refused
    // before `out` is touched, and surplus input is ignored.
    const size_t values = static_cast<size_t> (length / 2);
    if (samples.size() < values)
        return { false, "Invalid arguments" };

    startDeviceSampleFile (out, { stereo, static_cast<uint32_t> (length), static_cast<uint32_t> (sampleRate), loopStart, loopEnd, loopType });

    uint8_t* p = out.data() + deviceSampleHeaderSize;
    for (size_t i = 0; i < values; ++i, p += 2)
    {
        const auto v = static_cast<uint16_t> (samples[i]);
        p[0] = uint8_t (v >> 8);
        p[1] = uint8_t (v);
    }
    return { true, {} };
}

// The output parameters are written only after the last check, so a refused file leaves all of
// them as they were.
RpcCallResult decodeDeviceSample (const std::vector<uint8_t>& data,
                                  std::vector<int16_t>& samples,
                                  bool& stereo,
                                  int& numSamples,
                                  int& sampleRate,
                                  int& loopType,
                                  int& loopStart,
                                  int& loopEnd)
{
    if (data.size() < deviceSampleHeaderSize)
    {
        ferrin::log::error ("Sample file too short: {} bytes, the header alone takes {}", data.size(), deviceSampleHeaderSize);
        return { false, "Sample file too short for its header" };
    }

    const auto header = readDeviceSampleHeader (data.data());
    // Tested before the declared length is used for any size, since it comes straight from the
    // file.
    if (header.dataLength > maxDeviceSampleDataBytes)
    {
        ferrin::log::error ("Sample header declares {} data bytes, more than the maximum of {}", header.dataLength, maxDeviceSampleDataBytes);
        return { false, maximumSizeText };
    }
    if (header.sampleRate == 0 || header.sampleRate > INT_MAX)
    {
        ferrin::log::error ("Sample header declares the sample rate {}", header.sampleRate);
        return { false, invalidRateText };
    }

    const int channels = header.stereo ? 2 : 1;
    const int64_t frameBytes = 2 * channels;
    // Whole frames only: 10 declared bytes in stereo make 2 frames, and the odd 2 bytes are
    // dropped.
    const int64_t headerFrames = header.dataLength / frameBytes;
    const int64_t receivedBytes = static_cast<int64_t> (data.size()) - deviceSampleHeaderSize;
    const int64_t frames = receivedBytes / frameBytes;

    if (frames != headerFrames)
        ferrin::log::error ("File is corrupt on device! SampleHeader indicates numSamples={}, but actual numSamples={}", headerFrames, frames);

    // Missing samples at the end become silence (including the rest of a partial last frame);
    // surplus samples are kept.
    int64_t total = frames;
    // The padding limit applies to bytes, not frames. If a mono header claims 100000 frames and
    // 1000 bytes arrived, the total is (1000 + 65536) / 2 = 33268 frames, not 100000.
    if (headerFrames > frames)
        total = std::min (headerFrames, (receivedBytes + maxDeviceSampleSilencePadBytes) / frameBytes);
    // Logs again only if the final count still differs, either because the padding limit cut the
    // claim short or because surplus samples were kept. A gap that silence filled completely is
    // logged once, above.
    if (total != headerFrames)
        ferrin::log::error ("File is corrupt on device! SampleHeader indicates numSamples={}, but actual numSamples={}", headerFrames, total);

    // Received bytes are bounded by the 32-bit file size, so the value count fits easily; the
    // frame count must still fit the int the callers use.
    if (total > INT_MAX)
        return { false, maximumSizeText };

    stereo = header.stereo;
    numSamples = static_cast<int> (total);
    sampleRate = static_cast<int> (header.sampleRate);
    loopType = header.loopType;
    loopStart = header.loopStart;
    loopEnd = header.loopEnd;

    const size_t values = static_cast<size_t> (total * channels);
    // Old contents must go first, because resize would keep them instead of zeroing them.
    samples.clear();
    samples.resize (values, 0);
    const uint8_t* p = data.data() + deviceSampleHeaderSize;
    for (size_t i = 0; i < values; ++i)
    {
        const size_t at = 2 * i;
        // Each byte is checked separately because the data can end inside a value. With 5 mono
        // bytes and 3 declared frames, the third value takes its high byte from p[4] and a low
        // byte of 0.
        const uint8_t hi = at < static_cast<size_t> (receivedBytes) ? p[at] : 0;
        const uint8_t lo = at + 1 < static_cast<size_t> (receivedBytes) ? p[at + 1] : 0;
        samples[i] = static_cast<int16_t> (uint16_t (hi << 8 | lo));
    }
    return { true, {} };
}
} // namespace norvane::midi_rpc
