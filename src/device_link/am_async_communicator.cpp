#include "device_link/am_async_communicator.h"

#include "base/log.h"
#include "device_link/engine_transaction_message.h"

namespace norvane::midi_rpc
{
AmAsyncCommunicator::AmAsyncCommunicator (const juce::String& h, int p)
    : host (h),
      port (p),
      socket (std::make_shared<IpcSocket>()),
      reader (std::make_unique<IpcConnectionAsyncData> (socket, this)),
      output (std::make_unique<IpcAsyncOutputStream> (this)),
      sender (channel, output.get()),
      receiver (channel, true)
{
    receiver.setTransactionCallback ([this] (uint8_t ch, const AmAsyncDataHeader& header, const uint8_t* payload, int length) {
        deliverTransaction (ch, header, payload, length);
    });
    connectAndStartReader();
}

AmAsyncCommunicator::~AmAsyncCommunicator()
{
    // The reader calls into the receiver and the listeners: it must be gone before they are.
    if (reader != nullptr)
        reader->disconnect();
}

void AmAsyncCommunicator::connectAndStartReader()
{
    // Nothing from an earlier connection may reach the new one, in either direction.
    sender.discardPending();
    receiver.reset();
    (void) reader->connect (host, port); // isConnected() tells the worker, which tries again
    reader->startThread();
}

void AmAsyncCommunicator::send (RpcInvocation& invocation)
{
    if (invocation.message == nullptr)
        return;
    const std::vector<uint8_t> bytes = invocation.message->data;
    invocation.sendCount += 1;
    invocation.waited = {};
    const uint32_t transactionId = nextTransactionId++;
    // The call is sent again, or fails, when its answer does not come.
    if (! sender.sendAsyncTransaction (transactionId, bytes.data(), static_cast<int> (bytes.size())))
        ferrin::log::warn ("Could not send transaction {} to the engine", transactionId);
}

bool AmAsyncCommunicator::isConnected()
{
    return reader != nullptr && reader->isConnected();
}

void AmAsyncCommunicator::open()
{
    if (reader == nullptr)
        return;
    // Reconnecting would close the socket under the running reader and end it.
    if (reader->isConnected() && reader->isThreadRunning())
        return;
    // A reader that is still ending, or a socket left behind by a failed write, goes first.
    reader->disconnect();
    connectAndStartReader();
}

void AmAsyncCommunicator::close()
{
    if (reader == nullptr)
        return;
    reader->disconnect();
    sender.discardPending();
}

void AmAsyncCommunicator::addListener (Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> hold (listenerLock);
    listeners.add (listener);
}

bool AmAsyncCommunicator::onData (IpcConnection*, const std::vector<uint8_t>& packet)
{
    const bool handled = receiver.handleAsyncData (packet.data(), static_cast<int> (packet.size()));
    if (receiver.limitExceeded() || peerExceededLimit)
    {
        receiver.clearLimitExceeded();
        peerExceededLimit = false;
        ferrin::log::error ("Closing the engine connection: the peer exceeded a size limit");
        socket->close();
    }
    return handled;
}

bool AmAsyncCommunicator::write (const uint8_t* data, unsigned length)
{
    if (reader == nullptr || ! reader->isConnected())
        return false;
    return socket->write (data, static_cast<int> (length));
}

void AmAsyncCommunicator::deliverTransaction (uint8_t, const AmAsyncDataHeader& header, const uint8_t* payload, int length)
{
    bool tooLarge = false;
    auto message = messageFromTransaction (header, payload, length, tooLarge);
    peerExceededLimit = peerExceededLimit || tooLarge;
    if (message == nullptr)
        return;
    const std::lock_guard<std::recursive_mutex> hold (listenerLock);
    listeners.call ([&message] (Listener& l) { l.onMessage (*message); });
}
} // namespace norvane::midi_rpc
