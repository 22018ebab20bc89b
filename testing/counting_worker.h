#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "device_link/communication_worker.h"

namespace ferrin::testing
{
// A device's request worker that counts the requests handed to it, by command id: a test sees a
// call that waits in the worker's queue (behind one the device has not answered) before the device
// has seen it.
class CountingWorker : public norvane::midi_rpc::CommunicationWorkerIfc
{
public:
    explicit CountingWorker (std::unique_ptr<norvane::midi_rpc::CommunicationWorkerIfc> worker);

    int invoked (uint8_t commandId) const { return counts[commandId].load(); }

    bool invoke (std::shared_ptr<norvane::MidiRpcMessage> request, std::function<void (norvane::MidiRpcMessage&)> callback) override;
    void stop() override { inner->stop(); }
    void start() override { inner->start(); }
    bool sendRaw (const juce::MidiMessage& message) override { return inner->sendRaw (message); }
    bool isRunning() override { return inner->isRunning(); }
    bool isDeviceLost() override { return inner->isDeviceLost(); }

private:
    std::unique_ptr<norvane::midi_rpc::CommunicationWorkerIfc> inner;
    std::array<std::atomic<int>, 256> counts {};
};
} // namespace ferrin::testing
