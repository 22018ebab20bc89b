// Arbitrary bytes as a data slot's payload from a device or an archive.
#include <cstddef>
#include <cstdint>

#include "jobs/device_payload.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes (data, data + size);
    const auto payload = parsePayload (bytes);
    if (payload.data.size() > size)
        __builtin_trap();
    const bool verified = verifyPayload (bytes);
    if (verified && (! payload.complete || payload.headMarker != payloadHeadMarker || payload.tailMarker != payloadTailMarker))
        __builtin_trap();
    if (verified && payload.data.size() + payloadHeaderSize + payloadTrailerSize > size)
        __builtin_trap();

    // Whatever the data, the block built around it verifies and gives it back.
    const auto built = buildDevicePayload (bytes);
    if (! verifyPayload (built) || parsePayload (built).data != bytes)
        __builtin_trap();
    return 0;
}
