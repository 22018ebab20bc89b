#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/thread_checks.h"
#include "device_link/am_async_data_header.h"

namespace norvane::midi_rpc
{
// Splits received packets into chunks and reassembles them into transactions. Runs on one thread.
class AsyncTransactionReceiver
{
public:
    using TransactionCallback = std::function<void (uint8_t channel, const AmAsyncDataHeader& header, const uint8_t* payload, int length)>;

    explicit AsyncTransactionReceiver (uint8_t channel = 2, bool acceptAnyChannel = true);

    [[nodiscard]] bool handleAsyncData (const uint8_t* data, int length);
    [[nodiscard]] bool appendTransactionChunk (const AmAsyncDataHeader& header, const uint8_t* chunk, int length);
    void setTransactionCallback (TransactionCallback callback) { transactionCallback = std::move (callback); }

    // Forgets a half-collected transaction (the connection it came from is gone); the next
    // connection's thread may take over.
    void reset();

    // True once a chunk declared a transaction beyond the size limit; the connection must go.
    bool limitExceeded() const { return limitWasExceeded; }
    void clearLimitExceeded() { limitWasExceeded = false; }

private:
    void deliver (const AmAsyncDataHeader& header, const uint8_t* payload, int length);

    uint8_t channel;
    bool acceptAnyChannel;
    std::vector<uint8_t> collected;
    AmAsyncDataHeader collectedHeader;
    TransactionCallback transactionCallback;
    bool limitWasExceeded = false;
    ferrin::threads::OneThread receiving; // handed on at each reset
};
} // namespace norvane::midi_rpc
