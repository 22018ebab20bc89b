/*
 * Connects the device's link to an engine socket: the peer's thread posts requests into the link,
 * and the link's thread hands answers back for the peer's thread to send.
 */
#include "testing/device_simulator/socket_front_end.h"

#include "device_link/am_async_communicator.h"

namespace ferrin::testing
{
SimulatorSocket::SimulatorSocket (std::shared_ptr<SimulatorCore> core)
    : link (std::move (core), { {}, [this] (const std::vector<uint8_t>& answer) { enginePeer.sendReplyLater (answer); }, [this] { setPresent (false); }, {} })
{
    enginePeer.setResponder ([this] (const Bytes& request) -> std::optional<Bytes> {
        if (present)
            link.post (request);
        // No immediate reply: the answer comes later through sendReplyLater().
        return std::nullopt;
    });
}

SimulatorSocket::~SimulatorSocket()
{
    // The link's thread may be waiting for the peer's: stop it while the peer still runs.
    link.stop();
}

void SimulatorSocket::setPresent (bool p)
{
    // Cleared first, so that requests read while the connection is being closed are no longer
    // posted.
    present = p;
    if (! p)
    {
        link.dropPendingAnswers();
        enginePeer.closeClient();
    }
}

std::unique_ptr<norvane::midi_rpc::RpcWorker> SimulatorSocket::makeWorker (norvane::midi_rpc::RpcWorkerTiming timing)
{
    return std::make_unique<norvane::midi_rpc::RpcWorker> (std::make_unique<norvane::midi_rpc::AmAsyncCommunicator> ("127.0.0.1", port()),
                                                           "AM Worker Thread", timing);
}
} // namespace ferrin::testing
