#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace norvane::midi_rpc
{
// The 32-bit content hash by which the device identifies a file's bytes; must match the device's
// own value bit for bit. Constant memory: a fixed block holds the bytes that may end the input.
class StreamingFileHash
{
public:
    StreamingFileHash() = default;
    explicit StreamingFileHash (const std::vector<uint8_t>& bytes);

    void update (const void* data, int length);
    // Finishes on the first call; later calls return the same value.
    uint32_t getValue();
    // Content size plus the 16 bytes appended when finishing.
    uint32_t getByteCount() const { return byteCount; }

private:
    static constexpr int blockSize = 1200;
    static constexpr uint32_t seed = 0x43FA243A;

    void mixGroups (const uint8_t* bytes, int groups);

    uint32_t a = seed, b = seed, c = seed;
    std::array<uint8_t, blockSize> block {};
    int32_t buffered = 0;
    uint32_t value = 0;
    bool finished = false;
    uint32_t byteCount = 0;
};
} // namespace norvane::midi_rpc
