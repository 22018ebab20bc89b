/*
 * Sends a message as one transaction: sendAsyncTransaction compresses it if it is long enough,
 * then sendChunks cuts it into chunks that are each flushed to the output behind their own header.
 * One lock covers the whole send, because the output's held bytes and the compression buffer are
 * shared between calls and chunks of two transactions must not mix.
 */
#include "device_link/async_transaction_sender.h"

#include <algorithm>

#include "base/log.h"
#include "device_link/am_async_data_header.h"

namespace norvane::midi_rpc
{
AsyncTransactionSender::AsyncTransactionSender (uint8_t ch, IpcAsyncOutputStream* out) : channel (ch), output (out) {}

void AsyncTransactionSender::discardPending()
{
    const std::lock_guard<std::mutex> hold (lock);
    if (output != nullptr)
        output->discard();
}

bool AsyncTransactionSender::sendAsyncTransaction (uint32_t transactionId, const uint8_t* data, int length)
{
    const std::lock_guard<std::mutex> hold (lock);
    if (output == nullptr || length < 0 || (data == nullptr && length > 0))
        return false;

    bool isCompressed = false;
    if (compressionEnabled && length > compressionThreshold)
    {
        compressed.clear();
        // If compression yields nothing, the original bytes go out with the flag unset.
        if (compressLz4Frame (compressor, data, data + length, compressed) > 0)
        {
            ferrin::log::debug ("Compressed transaction from {} bytes to {} bytes", length, compressed.size());
            data = compressed.data();
            length = static_cast<int> (compressed.size());
            isCompressed = true;
        }
    }

    const bool ok = sendChunks (transactionId, data, length, isCompressed);
    // A failed send can leave a header or part of a chunk held, which would otherwise precede the
    // next transaction.
    if (! ok)
        output->discard();
    // Not earlier: `data` may point into this buffer until sendChunks returns.
    compressed.clear();
    return ok;
}

bool AsyncTransactionSender::sendChunks (uint32_t transactionId, const uint8_t* data, int length, bool isCompressed)
{
    const uint16_t checksum = checksum16 (data, static_cast<unsigned> (length));
    if (length == 0)
        return true;

    constexpr int headerSize = AmAsyncDataHeader::size;
    int offset = 0;
    for (;;)
    {
        // With nothing held, 1023 - 28 leaves 995 payload bytes, so 2000 bytes go out at offsets
        // 0, 995 and 1990. Bytes already held shrink the first chunk, or are flushed first if no
        // payload would fit beside them.
        int room = IpcAsyncOutputStream::blockSize - output->bytesHeld();
        if (room <= headerSize && output->bytesHeld() > 0)
        {
            if (! output->flush())
                return false;
            room = IpcAsyncOutputStream::blockSize - output->bytesHeld();
        }
        // A chunk without payload room would never advance.
        if (room <= headerSize)
            return false;

        const int chunkLength = std::min (length - offset, room - headerSize);
        const auto header = AmAsyncDataHeader::forChunk (channel, transactionId, static_cast<uint32_t> (offset), isCompressed,
                                                         static_cast<uint32_t> (length), static_cast<uint16_t> (chunkLength), checksum);
        uint8_t headerBytes[headerSize];
        header.writeTo (headerBytes);

        // A full chunk brings the block to 1023 bytes and the write itself sends it; the flush is
        // for shorter ones.
        if (! output->write (headerBytes, headerSize) || ! output->write (data + offset, chunkLength) || ! output->flush())
            return false;

        offset += chunkLength;
        if (offset >= length)
            return true;
    }
}
} // namespace norvane::midi_rpc
