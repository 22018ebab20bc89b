/*
 * Gathers written bytes and passes them to the sink whenever a block is full, or earlier on
 * flush(). A refused block stays held until a later call gets it through or discard() drops it.
 */
#include "device_link/ipc_async_output_stream.h"

#include <algorithm>

IpcAsyncOutputStream::IpcAsyncOutputStream (AsyncInterface* s) : sink (s)
{
    buffer.reserve (blockSize);
}

IpcAsyncOutputStream::~IpcAsyncOutputStream()
{
    if (! buffer.empty())
        (void) handToSink(); // the link is closing: whatever it refuses now has no one to go to
}

bool IpcAsyncOutputStream::handToSink()
{
    if (sink == nullptr || ! sink->write (buffer.data(), static_cast<unsigned> (buffer.size())))
        return false;
    buffer.clear();
    return true;
}

bool IpcAsyncOutputStream::write (uint8_t byte)
{
    // The block can only be full here if the sink refused it before, so it is offered again before
    // the byte is added.
    if (bytesHeld() >= blockSize && ! handToSink())
        return false;
    buffer.push_back (byte);
    if (bytesHeld() == blockSize)
        return handToSink();
    return true;
}

bool IpcAsyncOutputStream::write (const void* data, int length)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    while (length > 0)
    {
        // After a refusal room is 0: nothing is copied, and the full block is retried below before
        // more bytes are taken.
        const int room = blockSize - bytesHeld();
        const int n = std::min (room, length);
        buffer.insert (buffer.end(), bytes, bytes + n);
        bytes += n;
        length -= n;
        if (bytesHeld() == blockSize && ! handToSink())
            return false;
    }
    return true;
}

bool IpcAsyncOutputStream::flush()
{
    // With nothing held this succeeds without sending an empty packet.
    return buffer.empty() || handToSink();
}
