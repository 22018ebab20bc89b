// Arbitrary bytes as a sample slot read from a device: the payload check, then the sample block.
#include <cstddef>
#include <cstdint>

#include "jobs/device_payload.h"
#include "jobs/sample_block.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes (data, data + size);
    // The job decodes only what verified; the decoder must also stand any block on its own.
    const auto block = verifyPayload (bytes) ? parsePayload (bytes).data : bytes;
    const auto decoded = decodeSampleBlock (block);

    // Nothing beyond what the block holds may be taken, whatever count it declares.
    if (decoded.samples.size() * 2 > block.size())
        __builtin_trap();
    if (decoded.ok != decoded.error.isEmpty())
        __builtin_trap();
    if (decoded.ok && ! decoded.samples.empty() && sampleBlockHeaderSize + 2 * decoded.samples.size() > block.size())
        __builtin_trap();
    return 0;
}
