#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "device_link/midi_communicator.h"
#include "device_link/rpc_worker.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/scripted_responder.h"

using namespace norvane::midi_rpc;
using ferrin::testing::pumpUntil;
using ferrin::testing::ScriptedResponder;
using ferrin::testing::waitUntil;
using norvane::MidiRpcMessage;

namespace
{
// Records what becomes of one call: answered (with what), or destroyed uncalled.
struct CallProbe
{
    std::function<void (MidiRpcMessage&)> callback (std::vector<int>* order = nullptr, std::mutex* orderLock = nullptr, int label = 0)
    {
        auto onDestroyed = std::shared_ptr<void> (nullptr, [this] (void*) { destroyed = true; });
        return [this, onDestroyed, order, orderLock, label] (MidiRpcMessage& response) {
            answeredSeqNr = response.getAnsweredSeqNr();
            id = response.id;
            size = static_cast<int> (response.data.size());
            if (order != nullptr)
            {
                const std::lock_guard<std::mutex> guard (*orderLock);
                order->push_back (label);
            }
            ++calls;
        };
    }
    std::atomic<int> calls { 0 };
    std::atomic<bool> destroyed { false };
    std::atomic<int> answeredSeqNr { -1 }, id { -1 }, size { -1 };
};

std::shared_ptr<MidiRpcMessage> request (uint8_t id = 0x07) { return std::make_shared<MidiRpcMessage> (id); }

// Answers a request only when it arrives for the second time, so every call is resent once.
ScriptedResponder::Script answerSecondCopy (ScriptedResponder& responder)
{
    auto seen = std::make_shared<std::map<uint16_t, int>>();
    return [&responder, seen] (const MidiRpcMessage& req) -> ScriptedResponder::Replies {
        if (++(*seen)[req.getSeqNr()] == 2)
            return { responder.makeReply (req) };
        return {};
    };
}

class RpcWorkerTest : public ::testing::Test
{
protected:
    static constexpr RpcWorkerTiming fast { 1, 20, 4 };
    static constexpr RpcWorkerTiming patient { 1, 20, 1000000 };

    std::unique_ptr<RpcWorker> makeWorker (RpcWorkerTiming timing = fast)
    {
        return std::make_unique<RpcWorker> (std::make_unique<MidiCommunicator> (pair->getInputInfo(), pair->getOutputInfo()),
                                            "Midi Worker Thread", timing);
    }

    void unplugAndWaitForTheThreadToEnd (RpcWorker& worker)
    {
        pair->setPresent (false);
        ASSERT_TRUE (pumpUntil ([&] { return ! worker.isRunning(); }));
    }

    std::shared_ptr<VirtualMidiPortBackend> backend = std::make_shared<VirtualMidiPortBackend>();
    ScopedMidiPortBackend installed { backend };
    std::unique_ptr<VirtualMidiPortPair> pair = backend->createPortPair ("Norvane Device");
    ScriptedResponder responder { *pair };
    ferrin::testing::ScopedLogCapture log;
};

std::vector<std::string> linesAt (ferrin::testing::ScopedLogCapture& log, spdlog::level::level_enum level)
{
    std::vector<std::string> result;
    for (const auto& line : log.sink().lines())
        if (line.level == level)
            result.push_back (line.text);
    return result;
}
} // namespace

TEST_F (RpcWorkerTest, CallsGoOutInQueueOrderOneAtATime)
{
    responder.setScript (answerSecondCopy (responder));
    CallProbe probes[3];
    auto worker = makeWorker (patient);
    EXPECT_TRUE (worker->isRunning());

    std::mutex orderLock;
    std::vector<int> order;
    std::vector<uint16_t> seqNrs;
    for (int i = 0; i < 3; ++i)
    {
        auto message = request();
        seqNrs.push_back (message->getSeqNr());
        ASSERT_TRUE (worker->invoke (message, probes[i].callback (&order, &orderLock, i)));
    }
    ASSERT_TRUE (waitUntil ([&] { return probes[2].calls == 1; }));

    // Each call was sent (and resent) before the next one went out.
    auto received = responder.receivedSeqNrs();
    received.erase (std::unique (received.begin(), received.end()), received.end());
    EXPECT_EQ (received, seqNrs);
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2 }));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (probes[i].calls, 1);
        EXPECT_EQ (probes[i].answeredSeqNr, seqNrs[static_cast<size_t> (i)]);
        EXPECT_EQ (probes[i].id, 0x87);
    }
}

TEST_F (RpcWorkerTest, AnUnansweredCallIsSentFourTimesWithTheSameBytesThenDiscarded)
{
    auto worker = makeWorker (fast);
    CallProbe probe;
    auto message = request (0x21);
    message->writeUInt32 (0xDEADBEEF);
    const auto seqNr = message->getSeqNr();
    ASSERT_TRUE (worker->invoke (message, probe.callback()));
    message.reset();

    ASSERT_TRUE (waitUntil ([&] { return probe.destroyed.load(); }));
    EXPECT_EQ (probe.calls, 0);
    const auto frames = responder.receivedFrames();
    ASSERT_EQ (frames.size(), 4u);
    for (const auto& frame : frames)
        EXPECT_EQ (frame, frames[0]);
    EXPECT_EQ (responder.receivedSeqNrs(), std::vector<uint16_t> (4, seqNr));

    EXPECT_EQ (linesAt (log, spdlog::level::info), (std::vector<std::string> { "Opening MIDI input: name=Norvane Device, identifier=" + pair->getInputInfo().identifier.toStdString(), "Opening MIDI output: name=Norvane Device, identifier=" + pair->getOutputInfo().identifier.toStdString(), "RPC RESEND #1", "RPC RESEND #2", "RPC RESEND #3" }));
    EXPECT_EQ (linesAt (log, spdlog::level::warn), std::vector<std::string> { "Discarding RPC" });
    EXPECT_TRUE (worker->isRunning());
}

// A device that let one call go unanswered through all its sends has answered nothing for a whole
// give-up time: the calls behind it end with it instead of waiting out a give-up each.
TEST_F (RpcWorkerTest, AGiveUpEndsTheQueuedCallsTooAndMarksTheDeviceLostUntilAnAnswer)
{
    // The give-up must come after all three calls are queued: with the fast timing a test thread
    // descheduled for 80 ms between two invokes would see the front call given up alone.
    auto worker = makeWorker ({ 1, 500, 4 });
    CallProbe probes[3];
    for (auto& probe : probes)
        ASSERT_TRUE (worker->invoke (request(), probe.callback()));
    ASSERT_TRUE (waitUntil ([&] { return probes[2].destroyed.load(); }));
    for (auto& probe : probes)
    {
        EXPECT_TRUE (probe.destroyed);
        EXPECT_EQ (probe.calls, 0);
    }
    EXPECT_EQ (responder.receivedCount(), 4) << "only the front call was sent";
    EXPECT_TRUE (worker->isDeviceLost());
    EXPECT_TRUE (log.contains (spdlog::level::warn, "Discarding 2 queued RPCs of a device that does not answer"));

    responder.setScript ([&] (const MidiRpcMessage& req) { return ScriptedResponder::Replies { responder.makeReply (req) }; });
    CallProbe answered;
    ASSERT_TRUE (worker->invoke (request(), answered.callback()));
    ASSERT_TRUE (waitUntil ([&] { return answered.calls == 1; }));
    EXPECT_FALSE (worker->isDeviceLost());
    EXPECT_TRUE (worker->isRunning());
}

TEST_F (RpcWorkerTest, AReplyToTheSecondQueuedCallCompletesItBeforeItIsSent)
{
    auto first = request();
    auto second = request();
    auto third = request();
    const auto firstSeq = first->getSeqNr(), secondSeq = second->getSeqNr(), thirdSeq = third->getSeqNr();
    auto copiesOfFirst = std::make_shared<int> (0);
    // The worker sends the first call as soon as it is queued: the answer meant for the second
    // waits until the test has queued all three, however late the test's thread is scheduled.
    std::promise<void> queued;
    const auto allQueued = queued.get_future().share();
    responder.setScript ([&, copiesOfFirst, allQueued] (const MidiRpcMessage& req) -> ScriptedResponder::Replies {
        if (req.getSeqNr() == firstSeq && ++*copiesOfFirst == 1)
        {
            allQueued.wait_for (std::chrono::seconds (30));
            return { responder.makeReply (secondSeq, 0x87) };
        }
        return { responder.makeReply (req) };
    });
    CallProbe probes[3];
    auto worker = makeWorker (patient);

    std::mutex orderLock;
    std::vector<int> order;
    ASSERT_TRUE (worker->invoke (first, probes[0].callback (&order, &orderLock, 0)));
    ASSERT_TRUE (worker->invoke (second, probes[1].callback (&order, &orderLock, 1)));
    ASSERT_TRUE (worker->invoke (third, probes[2].callback (&order, &orderLock, 2)));
    queued.set_value();
    ASSERT_TRUE (waitUntil ([&] { return probes[2].calls == 1; }));

    EXPECT_EQ (order, (std::vector<int> { 1, 0, 2 }));
    EXPECT_EQ (probes[1].answeredSeqNr, secondSeq);
    EXPECT_TRUE (probes[1].destroyed);
    const auto received = responder.receivedSeqNrs();
    EXPECT_EQ (std::count (received.begin(), received.end(), secondSeq), 0);
    EXPECT_EQ (received.back(), thirdSeq);
}

// A device that answers calls twice: its extra answers are counted, not each logged.
TEST_F (RpcWorkerTest, RepeatedRepliesThatMatchNoCallAreLoggedAtMostOnceASecondWithTheirCount)
{
    responder.setScript ([this] (const MidiRpcMessage& request) -> ScriptedResponder::Replies { return { responder.makeReply (request) }; });
    CallProbe probe; // outlives the worker, which destroys the callback that points at it
    auto worker = makeWorker (patient);
    constexpr int extraAnswers = 200;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < extraAnswers; ++i)
        responder.send (*ScriptedResponder::makeMessage (static_cast<uint16_t> (0x2000 + i), 0x0042, 0x81));
    // Answers arrive in order: once this call has its answer, every extra one was looked at.
    ASSERT_TRUE (worker->invoke (request(), probe.callback()));
    ASSERT_TRUE (waitUntil ([&] { return probe.calls == 1; }));
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const auto captured = log.sink().lines();
    const auto lines = std::count_if (captured.begin(), captured.end(), [] (const auto& line) {
        return line.text.find ("RPC queue empty! Unexpected RPC msg!") != std::string::npos
            || line.text.find ("Unhandled RPC response") != std::string::npos;
    });
    EXPECT_GE (lines, 1);
    EXPECT_LE (lines, 2 * (static_cast<long> (seconds) + 2)) << seconds << " s";
}

TEST (RepeatedLine, PassesOneLineAPeriodAndCountsTheOthers)
{
    RepeatedLine line (std::chrono::seconds (1));
    const auto t0 = RepeatedLine::Clock::time_point() + std::chrono::hours (1);
    EXPECT_EQ (line.admit (t0), 0);
    EXPECT_EQ (line.admit (t0 + std::chrono::milliseconds (10)), std::nullopt);
    EXPECT_EQ (line.admit (t0 + std::chrono::milliseconds (999)), std::nullopt);
    EXPECT_EQ (line.admit (t0 + std::chrono::milliseconds (1000)), 2);
    EXPECT_EQ (line.admit (t0 + std::chrono::milliseconds (5000)), 0);
    EXPECT_EQ (RepeatedLine::heldBackText (0), "");
    EXPECT_EQ (RepeatedLine::heldBackText (2), " (2 more like it not logged)");
}

TEST_F (RpcWorkerTest, RepliesThatMatchNoCallAreLoggedAndDropped)
{
    CallProbe probes[2]; // outlives the worker, which destroys the callbacks that point at it
    auto worker = makeWorker (patient);

    responder.send (*ScriptedResponder::makeMessage (0x1234, 0x0042, 0x81));
    ASSERT_TRUE (waitUntil ([&] { return log.contains (spdlog::level::warn, "RPC queue empty! Unexpected RPC msg! SeqNr=4660"); }));

    auto& counter = norvane::rpcSequenceCounter();
    const auto saved = counter.exchange (12);
    ASSERT_TRUE (worker->invoke (request(), probes[0].callback())); // seqNr 12
    ASSERT_TRUE (worker->invoke (request(), probes[1].callback())); // seqNr 13
    counter = saved;
    ASSERT_TRUE (waitUntil ([&] { return responder.receivedCount() >= 1; }));

    responder.send (*ScriptedResponder::makeMessage (0x1235, 0x0042, 0x81));
    EXPECT_TRUE (waitUntil ([&] { return log.contains (spdlog::level::warn, "Unhandled RPC response (Response to SeqNr 66). Active SeqNrs: [12 13 ]"); }));
    EXPECT_EQ (probes[0].calls + probes[1].calls, 0);
}

TEST_F (RpcWorkerTest, UnpluggingDuringACallEndsTheThreadAndDropsTheCall)
{
    auto worker = makeWorker (patient);
    CallProbe probe;
    ASSERT_TRUE (worker->invoke (request(), probe.callback()));
    ASSERT_TRUE (waitUntil ([&] { return responder.receivedCount() >= 1; }));

    unplugAndWaitForTheThreadToEnd (*worker);
    EXPECT_TRUE (probe.destroyed);
    EXPECT_EQ (probe.calls, 0);
    EXPECT_TRUE (log.contains (spdlog::level::info, "About to stop..."));
    EXPECT_TRUE (log.contains (spdlog::level::info, "Closing connection."));
}

TEST_F (RpcWorkerTest, AfterTheLinkIsLostCallsEndAtOnceUntilStartedAndStopRefusesLaterOnes)
{
    auto worker = makeWorker (patient);
    EXPECT_FALSE (worker->isDeviceLost());
    unplugAndWaitForTheThreadToEnd (*worker);
    EXPECT_TRUE (worker->isDeviceLost());

    // Ended as an unanswered call ends, not queued into a worker without a thread.
    CallProbe later, empty;
    EXPECT_TRUE (worker->invoke (request(), later.callback()));
    EXPECT_TRUE (later.destroyed);
    EXPECT_EQ (later.calls, 0);
    EXPECT_FALSE (worker->invoke (nullptr, empty.callback()));
    EXPECT_TRUE (empty.destroyed);

    pair->setPresent (true);
    responder.setScript ([&] (const MidiRpcMessage& req) { return ScriptedResponder::Replies { responder.makeReply (req) }; });
    worker->start();
    EXPECT_FALSE (worker->isDeviceLost());
    CallProbe answered;
    ASSERT_TRUE (worker->invoke (request(), answered.callback()));
    EXPECT_TRUE (waitUntil ([&] { return answered.calls == 1; }));

    worker->stop();
    EXPECT_FALSE (worker->isDeviceLost()) << "stopped, not lost";
    CallProbe afterStop;
    EXPECT_FALSE (worker->invoke (request(), afterStop.callback()));
    EXPECT_TRUE (afterStop.destroyed);
    EXPECT_EQ (afterStop.calls, 0);
    EXPECT_FALSE (worker->isRunning());
}

// Calls queued while the thread has not run yet (its transport not connected at construction)
// wait for start() or get the empty message from stop().
TEST (RpcWorkerLifecycle, StopAnswersCallsQueuedBeforeTheThreadEverRanWithAnEmptyMessage)
{
    struct NeverConnected : RpcCommunicatorIfc
    {
        void send (RpcInvocation&) override {}
        bool isConnected() override { return false; }
    };
    RpcWorker worker (std::make_unique<NeverConnected>(), "Midi Worker Thread", { 1, 20, 4 });
    ASSERT_TRUE (waitUntil ([&] { return ! worker.isRunning(); }));
    worker.stop();
    CallProbe refused;
    EXPECT_FALSE (worker.invoke (request(), refused.callback()));
    EXPECT_TRUE (refused.destroyed);
}

TEST_F (RpcWorkerTest, StartReopensAReturnedDeviceAndAFailedReopenIsARuntimeError)
{
    responder.setScript ([&] (const MidiRpcMessage& req) { return ScriptedResponder::Replies { responder.makeReply (req) }; });
    auto worker = makeWorker (patient);
    unplugAndWaitForTheThreadToEnd (*worker);

    try
    {
        worker->start();
        ADD_FAILURE() << "start() on a missing port succeeded";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Cannot find requested MidiInput port.");
    }
    EXPECT_FALSE (worker->isRunning());

    pair->setPresent (true);
    worker->start();
    EXPECT_TRUE (worker->isRunning());
    CallProbe probe;
    ASSERT_TRUE (worker->invoke (request(), probe.callback()));
    EXPECT_TRUE (waitUntil ([&] { return probe.calls == 1; }));
}

TEST_F (RpcWorkerTest, AttachingToAPortThatIsAlreadyDeliveringIsSafe)
{
    std::atomic<bool> flooding { true };
    std::thread device ([&] {
        for (uint16_t seq = 1; flooding; ++seq)
            responder.send (*ScriptedResponder::makeMessage (seq, 0, 0x81));
    });
    {
        auto worker = makeWorker (patient);
        EXPECT_TRUE (waitUntil ([&] { return log.sink().anyContaining ("RPC queue empty! Unexpected RPC msg!"); }));
        flooding = false;
        device.join();
    }
}

namespace
{
// A transport whose close is slow, to let start() race the ending worker thread.
struct SlowClosingTransport : RpcCommunicatorIfc
{
    void send (RpcInvocation& call) override
    {
        ++call.sendCount;
        call.waited = {};
    }
    bool isConnected() override { return connected; }
    void open() override
    {
        record ("open");
        opened = true;
        connected = true;
    }
    void close() override
    {
        closing = true;
        // A reopen during this close shows at once; otherwise this close just takes a while.
        waitUntil ([this] { return opened.load(); }, 300);
        connected = false;
        record ("close");
    }
    void record (const char* event)
    {
        const std::lock_guard<std::mutex> guard (lock);
        events.emplace_back (event);
    }
    std::mutex lock;
    std::vector<std::string> events;
    std::atomic<bool> connected { true }, closing { false }, opened { false };
};
} // namespace

TEST (RpcWorkerLifecycle, StartWaitsForAnEndingThreadBeforeReopening)
{
    auto owned = std::make_unique<SlowClosingTransport>();
    auto& transport = *owned;
    RpcWorker worker (std::move (owned), "Midi Worker Thread", { 1, 20, 4 });
    ASSERT_TRUE (worker.isRunning());

    transport.connected = false; // the device is lost: the thread ends and closes the transport
    ASSERT_TRUE (waitUntil ([&] { return transport.closing.load(); }));

    std::atomic<bool> started { false };
    std::thread starter ([&] { worker.start(); started = true; });
    ASSERT_TRUE (waitUntil ([&] { return started.load(); }));
    starter.join();

    EXPECT_TRUE (worker.isRunning());
    EXPECT_TRUE (transport.isConnected());
    const std::lock_guard<std::mutex> guard (transport.lock);
    EXPECT_EQ (transport.events, (std::vector<std::string> { "close", "open" }));
}

namespace
{
// Every wait of a worker's thread as it begins, with its limit (-1: none).
struct WorkerWaits
{
    static void record (const void* context, int timeoutMs)
    {
        auto& self = *static_cast<WorkerWaits*> (const_cast<void*> (context));
        const std::lock_guard<std::mutex> guard (self.lock);
        self.limits.push_back (timeoutMs);
    }
    RpcWorkerTiming on (RpcWorkerTiming timing)
    {
        timing.waits = &record;
        timing.waitsContext = this;
        return timing;
    }
    int last()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return limits.empty() ? 0 : limits.back();
    }
    int count()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return static_cast<int> (limits.size());
    }
    std::mutex lock;
    std::vector<int> limits;
};

// Connected until told otherwise, and tells nobody when it is lost.
struct QuietlyLostTransport : RpcCommunicatorIfc
{
    void send (RpcInvocation& call) override
    {
        ++call.sendCount;
        call.waited = {};
    }
    bool isConnected() override { return connected; }
    std::atomic<bool> connected { true };
};
} // namespace

// An idle worker sleeps until a call comes, or until a transport that tells of a lost link does so;
// over one that does not tell, it keeps looking for the loss.
TEST_F (RpcWorkerTest, AnIdleWorkerSleepsUntilACallOrTheLinkIsLost)
{
    struct Case
    {
        const char* transport;
        bool midiPorts;
        int idleLimit;
    };
    for (const auto& c : { Case { "MIDI ports", true, -1 }, Case { "quietly lost", false, RpcWorkerTiming {}.idleCheckIntervalMs } })
    {
        SCOPED_TRACE (c.transport);
        pair->setPresent (true);
        responder.setScript ([&] (const MidiRpcMessage& req) { return ScriptedResponder::Replies { responder.makeReply (req) }; });
        WorkerWaits waits;
        auto quiet = std::make_unique<QuietlyLostTransport>();
        auto& quietTransport = *quiet;
        auto worker = c.midiPorts ? makeWorker (waits.on (patient))
                                  : std::make_unique<RpcWorker> (std::move (quiet), "Midi Worker Thread", waits.on (patient));

        ASSERT_TRUE (waitUntil ([&] { return waits.count() > 0; }));
        EXPECT_EQ (waits.last(), c.idleLimit);
        if (c.midiPorts)
        {
            // A call wakes it, and it sleeps again once the answer is in.
            CallProbe probe;
            ASSERT_TRUE (worker->invoke (request(), probe.callback()));
            ASSERT_TRUE (waitUntil ([&] { return probe.calls == 1 && waits.last() == -1; }));
            pair->setPresent (false);
        }
        else
        {
            quietTransport.connected = false;
        }
        ASSERT_TRUE (pumpUntil ([&] { return ! worker->isRunning(); }));
    }
}

namespace
{
// A clock that runs four times as fast as the worker's sleeps ask for, as on a machine whose
// threads wake late from every sleep; it notes its time when the worker first reports the device
// as silent.
struct LateWakingClock
{
    static void slept (const void* context, int timeoutMs)
    {
        auto& self = *static_cast<LateWakingClock*> (const_cast<void*> (context));
        if (auto* w = self.worker.load(); w != nullptr && w->isDeviceLost() && self.silentAtMs < 0)
            self.silentAtMs = self.nowMs.load();
        if (timeoutMs > 0)
            self.nowMs += 4 * timeoutMs;
    }
    static std::chrono::steady_clock::time_point read (const void* context)
    {
        const auto& self = *static_cast<const LateWakingClock*> (context);
        return std::chrono::steady_clock::time_point (std::chrono::milliseconds (self.nowMs.load()));
    }
    RpcWorkerTiming on (RpcWorkerTiming timing)
    {
        timing.waits = &slept;
        timing.waitsContext = this;
        timing.clock = &read;
        timing.clockContext = this;
        return timing;
    }
    std::atomic<int64_t> nowMs { 0 }, silentAtMs { -1 };
    std::atomic<RpcWorker*> worker { nullptr };
};
} // namespace

// The waits before a resend and the give-up are kept on the clock, not counted in sleeps: a
// silent device is reported once its sends have each waited their time, however late the worker
// wakes.
TEST_F (RpcWorkerTest, ASilentDeviceIsReportedByTheClockNotBySleeps)
{
    constexpr RpcWorkerTiming timing { 5, 400, 4 };
    LateWakingClock clock;
    RpcWorker worker (std::make_unique<QuietlyLostTransport>(), "Midi Worker Thread", clock.on (timing));
    clock.worker = &worker;
    worker.start();
    CallProbe probe;
    ASSERT_TRUE (worker.invoke (request(), probe.callback()));
    ASSERT_TRUE (waitUntil ([&] { return clock.silentAtMs >= 0; }, 60000));
    const auto due = timing.maxSends * timing.resendAfterMs;
    EXPECT_GE (clock.silentAtMs.load(), due);
    // A step of the late clock after each send's wait, and one to notice.
    EXPECT_LE (clock.silentAtMs.load(), due + (timing.maxSends + 2) * 4 * timing.pumpIntervalMs);
    worker.stop();
}
