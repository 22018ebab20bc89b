#pragma once

#include <cstdint>
#include <vector>

#include "base/limits.h"
#include "device_api/rpc_call_result.h"

// The device's own sample file: a 64-byte big-endian header, then signed 16-bit big-endian
// samples, frame after frame, left channel first.
namespace norvane::midi_rpc
{
inline constexpr int deviceSampleHeaderSize = 64;
inline constexpr int64_t maxDeviceSampleDataBytes = ferrin::limits::deviceSampleDataBytes;
// A header may claim more samples than arrived; the missing ones become silence, but only this
// many bytes of it, so that a lying header cannot make us allocate its claim.
inline constexpr int64_t maxDeviceSampleSilencePadBytes = 64 * 1024;

struct DeviceSampleHeader
{
    bool stereo = false;
    uint32_t dataLength = 0;
    uint32_t sampleRate = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    uint8_t loopType = 0;
};

void writeDeviceSampleHeader (const DeviceSampleHeader& header, uint8_t* destination);
DeviceSampleHeader readDeviceSampleHeader (const uint8_t* source);

// Clamps to [-1, 0.99999988] and keeps the top 16 bits of the 32-bit value, so negatives floor.
int16_t floatToDeviceSample (float value);

// Checks the sizes and the rate of a sample to encode; on success `dataLength` is the byte count.
RpcCallResult checkDeviceSampleShape (int64_t numSamples, bool stereo, double sampleRate, int64_t& dataLength);

// Clears `out` and gives it the header followed by `dataLength` zero bytes for the samples.
void startDeviceSampleFile (std::vector<uint8_t>& out, const DeviceSampleHeader& header);

RpcCallResult encodeAudioBufferForDevice (const std::vector<int16_t>& samples,
                                          std::vector<uint8_t>& out,
                                          bool stereo,
                                          int numSamples,
                                          double sampleRate,
                                          uint8_t loopType,
                                          int loopStart,
                                          int loopEnd);

// The inverse, for a sample file read from a device. Samples are interleaved for stereo.
RpcCallResult decodeDeviceSample (const std::vector<uint8_t>& data,
                                  std::vector<int16_t>& samples,
                                  bool& stereo,
                                  int& numSamples,
                                  int& sampleRate,
                                  int& loopType,
                                  int& loopStart,
                                  int& loopEnd);
} // namespace norvane::midi_rpc
