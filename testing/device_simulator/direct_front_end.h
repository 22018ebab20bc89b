#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "device_link/rpc_communicator.h"
#include "testing/device_simulator/simulator_link.h"

namespace ferrin::testing
{
// A transport straight into the simulated device, without ports: requests are handed over as their
// bytes, answers come back as parsed messages on the link's thread, as a real transport's
// receiving thread delivers them.
class DirectSimulatorTransport : public norvane::midi_rpc::RpcCommunicatorIfc
{
public:
    // `present` is shared by every direct transport of one simulator: false unplugs them all.
    DirectSimulatorTransport (std::shared_ptr<SimulatorCore> core, std::shared_ptr<std::atomic<bool>> present);
    ~DirectSimulatorTransport() override;

    void send (norvane::midi_rpc::RpcInvocation& invocation) override;
    bool isConnected() override;
    void open() override;
    void close() override;
    void shutdown() override;
    void addListener (Listener* listener) override;

private:
    void deliver (const std::vector<uint8_t>& answer);

    std::shared_ptr<std::atomic<bool>> present;
    std::atomic<bool> opened { true };
    std::atomic<bool> shutDown { false };
    // Held while the listeners run, so that one can be added at any time.
    std::recursive_mutex listenerLock;
    // Last: its thread calls deliver().
    SimulatorLink link;
};
} // namespace ferrin::testing
