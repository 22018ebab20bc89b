/*
 * Hands requests to the simulated device as bare message bytes and turns its answer bytes back
 * into messages for the listeners. send() only posts to the link, which later calls deliver() with
 * an answer. Both first ask isConnected(), which combines this transport's own flags with the
 * presence flag it shares with others. open() undoes close(), but nothing undoes shutdown().
 */
#include "testing/device_simulator/direct_front_end.h"

#include "base/log.h"
#include "device_link/message_factory.h"

namespace ferrin::testing
{
// The third callback clears the shared flag, so a port that vanishes for one transport is gone for
// the others holding that flag too.
DirectSimulatorTransport::DirectSimulatorTransport (std::shared_ptr<SimulatorCore> core, std::shared_ptr<std::atomic<bool>> p)
    : present (std::move (p)),
      link (std::move (core), { {}, [this] (const std::vector<uint8_t>& answer) { deliver (answer); }, [this] { *present = false; }, {} })
{
}

DirectSimulatorTransport::~DirectSimulatorTransport()
{
    link.stop();
}

void DirectSimulatorTransport::send (norvane::midi_rpc::RpcInvocation& invocation)
{
    // A request dropped here keeps its sendCount and waited time, and the caller gets no error.
    if (! isConnected() || invocation.message == nullptr)
        return;
    invocation.sendCount += 1;
    invocation.waited = {};
    link.post (invocation.message->data);
}

bool DirectSimulatorTransport::isConnected()
{
    return opened && ! shutDown && *present;
}

void DirectSimulatorTransport::open()
{
    if (! shutDown)
        opened = true;
}

void DirectSimulatorTransport::close()
{
    opened = false;
}

void DirectSimulatorTransport::shutdown()
{
    shutDown = true;
    opened = false;
    // The worker goes after this: no answer may reach it any more.
    link.stop();
}

void DirectSimulatorTransport::addListener (Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> hold (listenerLock);
    listeners.add (listener);
}

void DirectSimulatorTransport::deliver (const std::vector<uint8_t>& answer)
{
    // Answers to a port that is gone, or to a closed transport, are lost.
    if (! isConnected())
        return;
    auto message = norvane::createConcreteRpcMessage (norvane::createGenericRpcMessage (answer));
    if (message == nullptr)
    {
        ferrin::log::error ("Could not create concreteRpcMsg.");
        return;
    }
    const std::lock_guard<std::recursive_mutex> hold (listenerLock);
    listeners.call ([&message] (Listener& l) { l.onMessage (*message); });
}
} // namespace ferrin::testing
