/*
 * Turns a transaction's payload into a message in two steps, generic and then concrete, after
 * undoing LZ4 where the header flags it; a failure at any step gives null.
 */
#include "device_link/engine_transaction_message.h"

#include <vector>

#include "base/log.h"
#include "device_link/engine_message_limits.h"
#include "device_link/lz4_frame.h"
#include "device_link/message_factory.h"

namespace norvane::midi_rpc
{
std::shared_ptr<MidiRpcMessage> messageFromTransaction (const AmAsyncDataHeader& header, const uint8_t* payload, int length,
                                                        bool& exceededLimit)
{
    // Cleared first, so the caller reads a valid answer on the uncompressed path too.
    exceededLimit = false;
    std::vector<uint8_t> bytes;
    if (header.isCompressed())
    {
        // The receiver's limit only bounds the compressed size; a small frame can decode to far
        // more, so the output has its own cap.
        if (decompressLz4Frame (payload, payload + length, bytes, static_cast<size_t> (maxEngineMessageBytes), &exceededLimit) == 0)
        {
            ferrin::log::error ("Dropping engine transaction {}: its LZ4 frame does not decode{}", header.transactionId,
                                exceededLimit ? " within the size limit" : "");
            return nullptr;
        }
    }
    else if (payload != nullptr && length > 0)
    {
        bytes.assign (payload, payload + length);
    }

    auto generic = createGenericRpcMessage (bytes);
    auto message = generic != nullptr ? createConcreteRpcMessage (std::move (generic)) : nullptr;
    if (message == nullptr)
        ferrin::log::error ("Dropping engine transaction {}: {} bytes hold no message", header.transactionId, bytes.size());
    return message;
}
} // namespace norvane::midi_rpc
