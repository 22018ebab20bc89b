/*
 * Walks a received packet chunk by chunk and passes complete transactions to the callback. A chunk
 * holding its whole transaction is delivered straight from the packet; the others go through
 * appendTransactionChunk, which gathers them in `collected` across packets and delivers once the
 * declared length is reached. Either way the payload pointer is only good during the callback. A
 * false result means the rest of the packet was not looked at.
 */
#include "device_link/async_transaction_receiver.h"

#include <algorithm>

#include "base/log.h"
#include "device_link/engine_message_limits.h"

namespace norvane::midi_rpc
{
AsyncTransactionReceiver::AsyncTransactionReceiver (uint8_t ch, bool anyChannel) : channel (ch), acceptAnyChannel (anyChannel) {}

void AsyncTransactionReceiver::reset()
{
    receiving.release();
    collected.clear();
    // clear() keeps the capacity; this asks for the memory of a large transaction back between
    // connections.
    collected.shrink_to_fit();
    collectedHeader = {};
    limitWasExceeded = false;
}

void AsyncTransactionReceiver::deliver (const AmAsyncDataHeader& header, const uint8_t* payload, int length)
{
    if (transactionCallback)
        transactionCallback (static_cast<uint8_t> (header.channelByte + 32), header, payload, length);
}

bool AsyncTransactionReceiver::handleAsyncData (const uint8_t* data, int length)
{
    FERRIN_ASSERT_ONE_THREAD (receiving);
    if (data == nullptr)
        return false;
    if (length <= 0)
        return true;

    int count = 0;
    int pos = 0;
    while (pos < length)
    {
        const int left = length - pos;
        if (left < AmAsyncDataHeader::size)
        {
            ferrin::log::error ("handleAsyncData(): Header points beyond received data!");
            break;
        }
        const auto header = AmAsyncDataHeader::parse (data + pos);
        // The cast wraps the sum back into a byte: channel 2 travels as 226, and 226 + 32 = 258
        // becomes 2 again.
        if (! acceptAnyChannel && static_cast<uint8_t> (header.channelByte + 32) != channel)
            return false;
        if (header.version != AmAsyncDataHeader::protocolVersion)
        {
            ferrin::log::error ("Wrong protocol version: {}", static_cast<int> (header.version));
            return false;
        }
        if (left < AmAsyncDataHeader::size + header.chunkLength)
        {
            ferrin::log::error ("handleAsyncData(): Header points beyond received data!");
            break;
        }
        // Checked before the chunk is used, so an oversized length never reaches the buffer. The
        // flag stays set until reset() or clearLimitExceeded().
        if (header.totalLength() > static_cast<uint32_t> (maxEngineMessageBytes))
        {
            ferrin::log::error ("Transaction of {} bytes exceeds the limit of {} bytes", header.totalLength(), maxEngineMessageBytes);
            collected.clear();
            limitWasExceeded = true;
            return false;
        }

        ++count;
        const uint8_t* chunk = data + pos + AmAsyncDataHeader::size;
        // Leaves `collected` alone, so a short transaction may arrive between the chunks of a long
        // one.
        if (header.chunkLength == header.totalLength())
            deliver (header, chunk, header.chunkLength);
        else if (! appendTransactionChunk (header, chunk, header.chunkLength))
            return false;

        pos += AmAsyncDataHeader::size + header.chunkLength;
    }

    if (count > 1)
        ferrin::log::info ("Processed {} async transactions in one packet!", count);
    return true;
}

bool AsyncTransactionReceiver::appendTransactionChunk (const AmAsyncDataHeader& header, const uint8_t* chunk, int length)
{
    FERRIN_ASSERT_ONE_THREAD (receiving);
    // Offset 0 starts afresh and drops whatever an unfinished transaction had collected.
    if (header.offset == 0)
    {
        collectedHeader = header;
        collected.clear();
        // The declared length is the peer's word: reserve no further ahead than a fixed step.
        collected.reserve (std::min<size_t> (header.totalLength(), static_cast<size_t> (maxReserveAheadBytes)));
    }

    // The collected size is the next offset expected: after a first chunk of 995 bytes only offset
    // 995 fits, so a gap or a repeat aborts. The abort empties the buffer, and later chunks of
    // that transaction fail here too.
    if (collected.size() != header.offset)
    {
        ferrin::log::error ("Long transaction offset mismatch! (at offset {}). Aborting...", header.offset);
        collected.clear();
        return false;
    }
    if (! header.sameTransactionAs (collectedHeader))
    {
        ferrin::log::error ("Long transaction header mismatch! (at offset {}). Aborting...", header.offset);
        collected.clear();
        return false;
    }

    collected.insert (collected.end(), chunk, chunk + std::max (length, 0));

    const size_t expected = collectedHeader.totalLength();
    if (collected.size() > expected)
    {
        ferrin::log::error ("Too much data received! Expected {} bytes, received {} bytes. Aborting long transaction.", expected, collected.size());
        collected.clear();
        return false;
    }
    // For 2000 bytes in chunks of 995, 995 and 10, the first two stop here at 995 and 1990.
    if (collected.size() < expected)
        return true;

    // The sum covers the bytes as sent, so compressed data is checked before decoding. The header
    // delivered is the first chunk's: its chunkLength is not the full size, the length argument
    // is.
    const bool intact = checksum16 (collected.data(), static_cast<unsigned> (collected.size())) == collectedHeader.checksum;
    if (intact)
        deliver (collectedHeader, collected.data(), static_cast<int> (collected.size()));
    else
        ferrin::log::error ("CRC mismatch of complete transaction data! Aborting");
    collected.clear();
    return intact;
}
} // namespace norvane::midi_rpc
