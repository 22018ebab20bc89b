#pragma once

#include <atomic>
#include <memory>

#include "device_link/rpc_worker.h"
#include "testing/device_simulator/simulator_link.h"
#include "testing/engine_peer.h"

namespace ferrin::testing
{
// The simulated device behind the engine socket: listens on 127.0.0.1 at an ephemeral port and
// speaks engine transactions through EnginePeer, which also checks the client's framing (see
// peer().problems()). Requests are handed to the link's thread; answers go back as transactions.
class SimulatorSocket
{
public:
    explicit SimulatorSocket (std::shared_ptr<SimulatorCore> core);
    ~SimulatorSocket();

    int port() const { return enginePeer.port(); }
    EnginePeer& peer() { return enginePeer; }
    // Absent: the connection is closed and requests are ignored until present again (a client may
    // still connect).
    void setPresent (bool present);

    // A worker over an AmAsyncCommunicator to this socket ("AM Worker Thread").
    std::unique_ptr<norvane::midi_rpc::RpcWorker> makeWorker (norvane::midi_rpc::RpcWorkerTiming timing = {});

private:
    std::atomic<bool> present { true };
    // The link outlives the peer: the peer's thread posts into it until the peer is gone.
    SimulatorLink link;
    EnginePeer enginePeer;
};
} // namespace ferrin::testing
