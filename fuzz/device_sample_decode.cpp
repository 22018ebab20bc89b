// Arbitrary bytes as a sample file read from a device, and as loop texts from file metadata.
#include <cstddef>
#include <cstdint>

#include "base/utf8_text.h"
#include "device_api/device_sample_format.h"
#include "device_api/device_upload_plan.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes (data, data + size);
    std::vector<int16_t> samples;
    bool stereo = false;
    int numSamples = 0, sampleRate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
    const auto result = norvane::midi_rpc::decodeDeviceSample (bytes, samples, stereo, numSamples, sampleRate, loopType, loopStart, loopEnd);
    // Nothing beyond what arrived plus the silence cap may be allocated.
    if (samples.size() * 2 > size + norvane::midi_rpc::maxDeviceSampleSilencePadBytes)
        __builtin_trap();
    if (result.ok && (sampleRate <= 0 || static_cast<size_t> (numSamples) * (stereo ? 2 : 1) != samples.size()))
        __builtin_trap();

    norvane::midi_rpc::parseLeadingInt (validText (reinterpret_cast<const char*> (data), size));
    return 0;
}
