#pragma once

#include <cstdint>
#include <vector>

#include "device_link/ipc_async_output_stream.h"

namespace ferrin::testing
{
// Keeps every block the output stream hands on as one packet; refuses them while accept is false.
struct RecordingPacketSink : IpcAsyncOutputStream::AsyncInterface
{
    std::vector<std::vector<uint8_t>> packets;
    bool accept = true;

    bool write (const uint8_t* data, unsigned length) override
    {
        if (! accept)
            return false;
        packets.emplace_back (data, data + length);
        return true;
    }
};
} // namespace ferrin::testing
