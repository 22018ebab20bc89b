#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "testing/device_simulator/simulator_core.h"

namespace ferrin::testing
{
// The device end of one front end. What arrives is queued without blocking the sender; a thread of
// the link's own decodes it, lets the device answer, and sends each answer when it is due, so that
// late answers do not hold up the requests behind them.
class SimulatorLink
{
public:
    using Bytes = std::vector<uint8_t>;

    struct Endpoint
    {
        // Arrived bytes to message bytes; nothing drops them. Empty: the bytes are the message.
        std::function<std::optional<Bytes> (const Bytes&)> decode;
        // Sends one answer (message bytes) to the computer.
        std::function<void (const Bytes&)> send;
        // The port or connection goes away.
        std::function<void()> vanish;
        // Bytes an answer takes on the wire when the link is paced. Empty: its message bytes.
        std::function<size_t (const Bytes&)> wireSize;
    };

    SimulatorLink (std::shared_ptr<SimulatorCore> core, Endpoint endpoint);
    ~SimulatorLink();
    SimulatorLink (const SimulatorLink&) = delete;
    SimulatorLink& operator= (const SimulatorLink&) = delete;

    void post (Bytes arrived);
    // Ends the thread; answers not yet sent are dropped and later posts ignored.
    void stop();
    // Answers not yet sent are dropped (the port they would go through is gone).
    void dropPendingAnswers();

    // Bytes that crossed the link so far, each way (answers as their wire size).
    uint64_t bytesReceived() const { return received.load(); }
    uint64_t bytesSent() const { return sent.load(); }
    // How often the thread has begun to wait for a late answer's time: once this has grown, the
    // thread is in that wait (it counts with the lock held, which the wait gives up).
    int deadlineWaitsBegun() const { return deadlineWaits.load(); }

private:
    using Clock = std::chrono::steady_clock;

    void run();
    void process (const Bytes& arrived);
    // With the lock held: waits until `bytes` have crossed a link that is free from `wireFree` on,
    // then moves `wireFree` past them. False when stopped meanwhile.
    bool crossWire (std::unique_lock<std::mutex>& hold, size_t bytes, Clock::time_point& wireFree);

    std::shared_ptr<SimulatorCore> core;
    Endpoint endpoint;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::pair<Clock::time_point, Bytes>> inbox; // with the time each began to arrive
    Clock::time_point inboundFree {};
    std::atomic<uint64_t> received { 0 };
    std::atomic<uint64_t> sent { 0 };
    Clock::time_point outboundFree {};
    std::multimap<Clock::time_point, Bytes> due;
    bool stopping = false;
    std::atomic<int> deadlineWaits { 0 };
    std::thread thread;
};
} // namespace ferrin::testing
