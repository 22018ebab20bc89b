#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

#include "base/internal_thread.h"
#include "base/repeated_line.h"
#include "device_link/communication_worker.h"
#include "device_link/rpc_communicator.h"
#include "device_link/rpc_invocation.h"

namespace norvane::midi_rpc
{
// The product's pacing; tests inject shorter times so that a give-up does not take 20 seconds.
struct RpcWorkerTiming
{
    int pumpIntervalMs = 5;
    // Waiting for an answer before a resend, measured on the clock: counted in steps, it grew by
    // a quarter on a busy machine, whose threads wake late from every sleep.
    int resendAfterMs = 5000;
    // Sends of one request before it is given up.
    int maxSends = 4;
    // With no call waiting, how often the thread looks whether a transport that does not tell of a
    // lost link is still there; over one that tells, an idle thread sleeps until there is work.
    int idleCheckIntervalMs = 100;
    // Tests only (empty in the product): when set, a step counts toward the resend only while this
    // says that the device holds nothing of the call, i.e. it was lost. A test's short give-up then
    // ends only the calls it silenced, never one the device is still answering on a slow machine.
    bool (*countsWaiting) (const void* context) = nullptr;
    const void* countsWaitingContext = nullptr;
    // Tests only: told of every wait of the thread as it begins, with its limit (-1: none).
    void (*waits) (const void* context, int timeoutMs) = nullptr;
    const void* waitsContext = nullptr;
    // Tests only: the clock the waits are measured on (empty: std::chrono::steady_clock).
    std::chrono::steady_clock::time_point (*clock) (const void* context) = nullptr;
    const void* clockContext = nullptr;
};

// Owns a device's transport, queues its calls and sends them one at a time on its own thread,
// matching each response to its request by sequence number.
class RpcWorker : public CommunicationWorkerIfc, public RpcCommunicatorIfc::Listener
{
public:
    RpcWorker (std::unique_ptr<RpcCommunicatorIfc> transport, const juce::String& threadName, RpcWorkerTiming timing = {});
    ~RpcWorker() override;

    [[nodiscard]] bool invoke (std::shared_ptr<MidiRpcMessage> request, std::function<void (MidiRpcMessage&)> callback) override;
    // Must not be called on the worker thread: it waits for that thread to end.
    void stop() override;
    void start() override;
    [[nodiscard]] bool sendRaw (const juce::MidiMessage& message) override;
    bool isRunning() override;
    bool isDeviceLost() override;

    void onMessage (MidiRpcMessage& response) override;
    void onLinkLost() override;

private:
    void pumpLoop();
    void pumpStep();
    void giveUp (const std::shared_ptr<RpcInvocation>& call);
    bool transportConnected();
    // No call waits to be sent or answered (invoke wakes the thread for a new one).
    bool isIdle();
    bool leaveLoopIfStillDisconnected();
    void waitForNextStep (int timeoutMs);
    std::chrono::steady_clock::time_point now() const;
    // Under lock. Queues the close of a handle that an extra answer to an open already answered
    // handed out; false when the answer is nothing of the kind.
    bool closeExtraHandle (MidiRpcMessage& response);

    std::unique_ptr<RpcCommunicatorIfc> transport;
    std::list<std::shared_ptr<RpcInvocation>> queue;
    std::recursive_mutex lock;
    // Under lock. Set when the thread ended because the transport lost its link: calls then end at
    // once, as unanswered ones do, until start(); nothing waits for a thread that is not there.
    bool linkLost = false;
    // Set when a call was given up, cleared by any answer.
    std::atomic<bool> deviceSilent { false };
    const RpcWorkerTiming timing;
    // A device that answers calls twice would fill the log with a line for every extra answer.
    RepeatedLine unexpectedReplyLines, unhandledReplyLines;
    // Under lock. The latest answered calls, newest last, with the handle the answer handed out
    // (none for an answer that opened nothing): a device that took a resent open for a new one
    // answers it twice, and the second handle is open on the device with nobody to close it.
    struct AnsweredCall
    {
        uint32_t seqNr = 0;
        std::optional<uint32_t> handle;
    };
    std::deque<AnsweredCall> answeredCalls;

    // Serialises start() with the thread's decision to end, so that start() never reopens the
    // transport just before an ending thread closes it.
    std::mutex lifecycleLock;
    bool ending = false;

    // Last: its body uses everything above.
    InternalThread::EvenMoreInternalThread thread;
};
} // namespace norvane::midi_rpc
