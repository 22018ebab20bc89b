#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include <juce_core/juce_core.h>

#include "device_link/am_async_data_header.h"
#include "device_link/async_transaction_receiver.h"
#include "device_link/async_transaction_sender.h"
#include "device_link/ipc_async_output_stream.h"
#include "device_link/ipc_connection.h"
#include "device_link/rpc_communicator.h"

namespace norvane::midi_rpc
{
// The transport to the companion product's engine over a local TCP connection: every message is one
// transaction of raw message bytes.
class AmAsyncCommunicator : public RpcCommunicatorIfc,
                            public IpcConnectionAsyncData::Client,
                            public IpcAsyncOutputStream::AsyncInterface
{
public:
    static constexpr uint8_t channel = 2;

    // Connects and starts the reader at once, whether or not the engine is reachable.
    AmAsyncCommunicator (const juce::String& host, int port);
    ~AmAsyncCommunicator() override;

    void send (RpcInvocation& invocation) override;
    bool isConnected() override;
    // Keeps an established connection; otherwise connects again and starts the reader.
    void open() override;
    void close() override;
    void addListener (Listener* listener) override;

    bool onData (IpcConnection* connection, const std::vector<uint8_t>& packet) override;
    [[nodiscard]] bool write (const uint8_t* data, unsigned length) override;

private:
    void deliverTransaction (uint8_t channel, const AmAsyncDataHeader& header, const uint8_t* payload, int length);
    void connectAndStartReader();

    juce::String host;
    int port;
    std::shared_ptr<IpcSocket> socket;
    std::unique_ptr<IpcConnectionAsyncData> reader;
    std::unique_ptr<IpcAsyncOutputStream> output;
    AsyncTransactionSender sender;
    AsyncTransactionReceiver receiver;
    uint32_t nextTransactionId = 0;
    // Held while the reader thread calls the listeners, so that one can be added at any time.
    std::recursive_mutex listenerLock;
    // Set on the reader thread when the peer broke a size limit; the connection is then closed.
    bool peerExceededLimit = false;
};
} // namespace norvane::midi_rpc
