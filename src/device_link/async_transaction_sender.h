#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "device_link/ipc_async_output_stream.h"
#include "device_link/lz4_frame.h"

namespace norvane::midi_rpc
{
// Turns outgoing messages into engine transactions: LZ4 above 400 bytes, chunks of one packet each.
class AsyncTransactionSender
{
public:
    static constexpr int compressionThreshold = 400;

    AsyncTransactionSender (uint8_t channel, IpcAsyncOutputStream* output);

    [[nodiscard]] bool sendAsyncTransaction (uint32_t transactionId, const uint8_t* data, int length);

    // Forgets bytes of a packet that was never completed, so that they cannot end up in front of
    // the next transaction.
    void discardPending();

private:
    [[nodiscard]] bool sendChunks (uint32_t transactionId, const uint8_t* data, int length, bool compressed);

    uint8_t channel;
    IpcAsyncOutputStream* output;
    std::mutex lock;
    bool compressionEnabled = true;
    std::vector<uint8_t> compressed;
    Lz4CompressionContext compressor;
};
} // namespace norvane::midi_rpc
