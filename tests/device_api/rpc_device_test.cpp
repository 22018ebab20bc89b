/*
 * Drives RpcDevice through the life of a connection: without a worker, during the handshake, with
 * calls waiting, after stop() and while it is destroyed. Several tests script the worker to hold a
 * request, wait until it is held, then interfere and check how the waiting call ends. That order
 * matters, because interfering earlier would meet a call that had not begun to wait. CallerThread
 * provides callers that can be told to exit, and BlockingWorker makes the order of destruction
 * visible. The captured log is checked where the returned result does not name the cause.
 */
#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "base/internal_thread.h"
#include "scripted_device.h"
#include "testing/log_capture.h"

using namespace device_api_tests;
using ferrin::testing::ScriptedWorker;
using ferrin::testing::waitUntil;

namespace
{
// Leaves a request without an answer until the test calls answerHeld or dropHeld, so that it can
// act while the call is pending.
Reaction hold (const MidiRpcMessage&)
{
    return { Action::hold, {} };
}

// Runs a blocking call on a framework thread, which can be told to exit.
class CallerThread
{
public:
    explicit CallerThread (std::function<RpcCallResult()> call)
        : thread ("Job", [this, call = std::move (call)] {
              // The call runs outside the lock, so hasFinished() can be polled while it blocks.
              // The result and the flag are then set under one lock: whoever sees finished also
              // gets the final result.
              const auto r = call();
              const std::lock_guard<std::mutex> guard (lock);
              result = r;
              finished = true;
          })
    {
    }
    // Ends the thread before anything its body uses goes away. The calls capture locals of the
    // tests by reference, so those have to be declared before the CallerThread.
    ~CallerThread() { thread.stopThread (-1); }

    void start() { thread.startThread(); }
    void tellToExit() { thread.signalThreadShouldExit(); }
    bool hasFinished()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return finished;
    }
    // Holds the outcome only once hasFinished() has returned true; before that it is a default
    // RpcCallResult.
    RpcCallResult getResult()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return result;
    }

private:
    std::mutex lock;
    bool finished = false;
    RpcCallResult result;
    // Declared last, so it is constructed after the mutex, the flag and the result its body writes
    // to, and destroyed before them.
    InternalThread::EvenMoreInternalThread thread;
};

class RpcDeviceTest : public ::testing::Test
{
protected:
    ferrin::testing::ScopedLogCapture log;
};
} // namespace

TEST_F (RpcDeviceTest, ANewDeviceSupportsOnlyPingAndHoldsEmptyRecords)
{
    RpcDevice fresh (nullptr);

    EXPECT_TRUE (fresh.isCommandSupported (0x01));
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int id = 0; id < 256; ++id)
        if (id != 0x01)
            EXPECT_FALSE (fresh.isCommandSupported (static_cast<uint8_t> (id))) << id;
    EXPECT_EQ (fresh.getDeviceInfo(), MidiRpcPingResponse::DeviceInfo {});
    EXPECT_EQ (fresh.getSoftwareVersion(), MidiRpcSoftwareVersionResponse::Data {});
    EXPECT_EQ (fresh.getStorageSpace(), MidiRpcStorageSpaceResponse::Data {});
    EXPECT_EQ (fresh.getStereoSupportInfo(), MidiRpcQueryResponse::Data {});
    // The chunk size in force until a handshake has brought another; stop() returns to it as well.
    EXPECT_EQ (fresh.getFileChunkSizeMax(), 32768);
    EXPECT_FALSE (fresh.isStereoSupported());
}

TEST_F (RpcDeviceTest, WithoutAWorkerNothingStartsAndEveryCallEndsAtOnce)
{
    RpcDevice device (nullptr);
    EXPECT_FALSE (device.isHandshakeRunning());
    EXPECT_FALSE (device.start());
    EXPECT_TRUE (device.isStopped());
    EXPECT_FALSE (device.sendRawMidi (juce::MidiMessage::noteOn (1, 60, 0.5f)));

    // Ping passes the support gate; nothing carries it, so its promise is dropped.
    auto future = device.pingDeviceAsync();
    EXPECT_THROW (future.get(), std::future_error);

    MidiRpcPingResponse::DeviceInfo info;
    // A marker value: it shows that a call which fails leaves the caller's record as it was.
    info.name = "untouched";
    const auto result = device.pingDevice (info);
    EXPECT_FALSE (result.ok);
    // Without a worker the blocking form reports this text and not "Connection failed", although
    // no thread was told to exit here.
    EXPECT_EQ (result.error, "Aborted due to thread exit");
    EXPECT_EQ (info.name, "untouched");
}

TEST_F (RpcDeviceTest, ABlockingCallOnAThreadToldToExitEndsWithoutTheAnswer)
{
    ScriptedDevice scripted;
    for (const bool answered : { false, true })
    {
        SCOPED_TRACE (answered ? "answer already there" : "no answer");
        if (! answered)
            scripted.worker->setScript (hold);
        else
            scripted.worker->setScript ({});

        // The entry stands for data the caller already has; an aborted call must neither clear nor
        // replace it.
        RpcDeviceIfc::FsEntries entries { FsDirEntry { 1, 2, false, 'D', "kept" } };
        // Keeps the call back in the answered case until the exit flag is set. In the other case
        // the call may start at once, since it has to be waiting when the flag comes.
        std::atomic<bool> mayCall { answered ? false : true };
        CallerThread caller ([&] {
            while (! mayCall)
                juce::Thread::sleep (1);
            return scripted.device->fsReadDir ("/", entries);
        });
        caller.start();
        if (answered)
        {
            // The flag comes first and the release second. The other way round the call could
            // finish with its answer before it was told to exit, and the test would depend on
            // timing.
            caller.tellToExit();
            mayCall = true;
        }
        else
        {
            // Makes sure that the request is out and the caller is waiting, so the flag interrupts
            // a wait and not a call that is still to start.
            ASSERT_TRUE (waitUntil ([&] { return scripted.worker->heldCount() == 1; }));
            caller.tellToExit();
        }
        // The wait looks at the exit flag after every 100 ms slice; nothing else can end it.
        ASSERT_TRUE (waitUntil ([&] { return caller.hasFinished(); }));
        EXPECT_FALSE (caller.getResult().ok);
        EXPECT_EQ (caller.getResult().error, "Aborted due to thread exit");
        ASSERT_EQ (entries.size(), 1u);
        EXPECT_EQ (entries[0].name, "kept");
        // Clears what the unanswered pass left with the worker before the next pass uses the same
        // device.
        scripted.worker->dropHeld();
    }
}

// A quit during a backup ends the job's thread under a sample read: no error, and one line says so.
TEST_F (RpcDeviceTest, ASampleReadEndedByTheQuitLogsOneInfoLineAndNoError)
{
    ScriptedDevice scripted;
    scripted.worker->setScript (hold);
    std::vector<int16_t> samples;
    bool stereo = false;
    int frames = 0, rate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
    CallerThread caller ([&] { return scripted.device->readSampleAudio ("/s.smp", samples, stereo, frames, rate, loopType, loopStart, loopEnd, {}); });
    caller.start();
    ASSERT_TRUE (waitUntil ([&] { return scripted.worker->heldCount() == 1; }));
    caller.tellToExit();
    ASSERT_TRUE (waitUntil ([&] { return caller.hasFinished(); }));
    EXPECT_EQ (caller.getResult().error, "Aborted due to thread exit");
    // Given up before the log is read, so that a line logged because of the dropped request would
    // be counted too.
    scripted.worker->dropHeld();

    // Neither a warning nor an error may appear: an exit the user asked for is not a fault of the
    // device.
    for (const auto& line : log.sink().lines())
        EXPECT_LT (line.level, spdlog::level::warn) << line.text;
    // Counts the lines instead of looking for one, so that a message logged twice fails the test
    // as well as a missing one.
    int said = 0;
    for (const auto& line : log.sink().lines())
        said += line.text.find ("Stopped reading /s.smp: Aborted due to thread exit") != std::string::npos ? 1 : 0;
    EXPECT_EQ (said, 1);
}

TEST_F (RpcDeviceTest, StoppingTheWorkerUnderAWaitingCallFailsItWithTheBrokenPromise)
{
    ScriptedDevice scripted;
    scripted.worker->setScript (hold);
    std::promise<RpcCallResult> outcome;
    // A plain std::thread has no exit flag, so the wait can end only through what stop() does to
    // the held request.
    std::thread caller ([&] {
        MidiRpcDataSwapResponse::Data swapped;
        outcome.set_value (scripted.device->dataSwap ("/projects/1", "/projects/2", swapped));
    });
    ASSERT_TRUE (waitUntil ([&] { return scripted.worker->heldCount() == 1; }));
    scripted.device->stop();
    // Blocks until the caller has its result, so the join that follows has next to nothing left to
    // wait for.
    const auto result = outcome.get_future().get();
    caller.join();

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Connection failed");
    // The result says only that the connection failed; that the promise was broken can be seen in
    // the log alone.
    EXPECT_TRUE (log.contains (spdlog::level::err, "Unchecked async call exception: " + brokenPromiseText()));
}

TEST_F (RpcDeviceTest, CreateDirCallsTheCallbackOfTheAnswersStatusAfterTheFutureIsReady)
{
    struct Case
    {
        const char* what;
        std::function<std::shared_ptr<MidiRpcMessage> (const MidiRpcMessage&)> reply;
        // The expected number of runs of each callback. An answer of the wrong class counts as
        // neither success nor refusal: both stay at 0 and the future throws.
        int successCalls, failureCalls;
        bool futureThrows;
    };
    const std::vector<Case> cases {
        { "ok 1", [] (const MidiRpcMessage& r) { return replyOf<MidiRpcFsSampleCreateDirResponse> (r, true); }, 1, 0, false },
        { "ok 0", [] (const MidiRpcMessage& r) { return replyOf<MidiRpcFsSampleCreateDirResponse> (r, false); }, 0, 1, false },
        { "raw answer", [] (const MidiRpcMessage& r) { return replyOf<MidiRpcFsRawCreateDirResponse> (r, true); }, 0, 0, true },
    };
    ScriptedDevice scripted;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The answer has to wait until the future is stored in shared. A callback that ran during
        // the call would find shared still empty, and waiting on an empty future is undefined.
        scripted.worker->setScript (hold);
        std::atomic<int> successes { 0 }, failures { 0 }, readyAtCallback { 0 };
        std::shared_future<MidiRpcFsSampleCreateDirResponse::Data> shared;
        std::mutex sharedLock;
        // Run by both callbacks. A wait of 0 seconds only asks for the state, so a callback that
        // came before the future was ready is not counted in readyAtCallback, and the comparison
        // below fails.
        auto note = [&] (std::atomic<int>& counter) {
            const std::lock_guard<std::mutex> guard (sharedLock);
            if (shared.wait_for (std::chrono::seconds (0)) == std::future_status::ready)
                ++readyAtCallback;
            ++counter;
        };
        {
            // The lock ends with this block, before answerHeld lets the callbacks run. They take
            // the same mutex, and a callback on this thread would otherwise lock it twice.
            const std::lock_guard<std::mutex> guard (sharedLock);
            // Shared because the callbacks ask for its state and the test reads its value
            // afterwards.
            shared = scripted.device->fsCreateDirAsync (
                                        "/New", [&] { note (successes); }, [&] { note (failures); })
                         .share();
        }
        scripted.worker->answerHeld (c.reply);

        EXPECT_EQ (successes, c.successCalls);
        EXPECT_EQ (failures, c.failureCalls);
        // Every callback that ran must have found the future ready; in the raw case both sides are
        // 0.
        EXPECT_EQ (readyAtCallback, c.successCalls + c.failureCalls);
        if (c.futureThrows)
        {
            try
            {
                shared.get();
                ADD_FAILURE() << "no exception";
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ (e.what(), "No valid response");
            }
        }
        else
        {
            // successCalls doubles as the expected status: 1 for "ok 1" and 0 for "ok 0".
            EXPECT_EQ (shared.get().ok, c.successCalls);
        }
    }
}

TEST_F (RpcDeviceTest, FailureCallbacksRunOnlyForARefusal)
{
    using AsyncWithFailure = std::function<void (RpcDeviceIfc&, RpcDeviceIfc::Callback)>;
    struct Operation
    {
        const char* name;
        AsyncWithFailure call;
        // Builds the operation's own answer class, with the flag choosing between success and
        // refusal.
        std::function<std::shared_ptr<MidiRpcMessage> (const MidiRpcMessage&, bool)> reply;
    };
    const std::vector<Operation> operations {
        { "fsDeleteFileAsync", [] (RpcDeviceIfc& d, auto cb) { (void) d.fsDeleteFileAsync (path, cb); }, &replyOf<MidiRpcFsSampleDeleteFileResponse> },
        { "fsRawDeleteFileAsync", [] (RpcDeviceIfc& d, auto cb) { (void) d.fsRawDeleteFileAsync (path, cb); }, &replyOf<MidiRpcFsRawDeleteFileResponse> },
        { "fsRenameFileAsync", [] (RpcDeviceIfc& d, auto cb) { (void) d.fsRenameFileAsync (path, otherPath, cb); }, &replyOf<MidiRpcFsSampleRenameFileResponse> },
        { "fsRawRenameFileAsync", [] (RpcDeviceIfc& d, auto cb) { (void) d.fsRawRenameFileAsync (path, otherPath, cb); }, &replyOf<MidiRpcFsRawRenameFileResponse> },
        { "fsDeleteDirAsync", [] (RpcDeviceIfc& d, auto cb) { (void) d.fsDeleteDirAsync (path, cb); }, &replyOf<MidiRpcFsSampleDeleteDirResponse> },
        { "fsRawDeleteDirAsync", [] (RpcDeviceIfc& d, auto cb) { (void) d.fsRawDeleteDirAsync (path, cb); }, &replyOf<MidiRpcFsRawDeleteDirResponse> },
        { "dataRenameAsync", [] (RpcDeviceIfc& d, auto cb) { (void) d.dataRenameAsync ("/projects/3", "Set", cb); }, &replyOf<MidiRpcDataRenameResponse> },
    };
    ScriptedDevice scripted;
    for (const auto& operation : operations)
    {
        SCOPED_TRACE (operation.name);
        // Only an answer that says no runs the callback. A request given up and the empty message
        // of a stopping worker are failures too, but they reach the caller through the future and
        // not through the callback.
        for (const auto& [what, reaction, expectedCalls] : std::vector<std::tuple<const char*, std::function<Reaction (const MidiRpcMessage&)>, int>> {
                 { "ok", [&] (const MidiRpcMessage& r) { return Reaction { Action::answer, operation.reply (r, true) }; }, 0 },
                 { "refused", [&] (const MidiRpcMessage& r) { return Reaction { Action::answer, operation.reply (r, false) }; }, 1 },
                 { "given up", [] (const MidiRpcMessage&) { return Reaction { Action::drop, {} }; }, 0 },
                 { "flushed by stop", [] (const MidiRpcMessage&) { return Reaction { Action::answer, std::make_shared<MidiRpcMessage> (uint8_t { 0 }) }; }, 0 } })
        {
            SCOPED_TRACE (what);
            scripted.worker->setScript (reaction);
            std::atomic<int> calls { 0 };
            operation.call (*scripted.device, [&] { ++calls; });
            // Compared without waiting, so the callback has to have run before the asynchronous
            // call returns.
            EXPECT_EQ (calls, expectedCalls);
        }
    }
}

TEST_F (RpcDeviceTest, StopDropsTheRecordsAndTheChunkSizeButKeepsTheMask)
{
    // The ids the device lists. 0x02, 0x05 and 0x09 let the handshake fetch its records, and 0xC8
    // is there to be found again after stop().
    ScriptedDevice scripted ({ 0x02, 0x05, 0x09, 0x10, 0xC8 });
    scripted.worker->setScript ([] (const MidiRpcMessage& request) -> Reaction {
        if (request.id == 0x02)
            return { Action::answer, replyOf<MidiRpcSoftwareVersionResponse> (request, true) };
        if (request.id == 0x05)
            return { Action::answer, ScriptedWorker::asReceived (MidiRpcStorageSpaceResponse ({ 0, 100, 200 }, request.getSeqNr())) };
        if (request.id == 0x09)
        {
            const auto& query = dynamic_cast<const MidiRpcQueryRequest&> (request);
            MidiRpcQueryResponse::Data answer;
            // Both values are filled in for every key, and the type tells which one counts: 3 goes
            // with the number for the chunk size, 1 with the boolean for the other key.
            answer.valueType = query.key == "midi.rpc_file_chunk_size_max" ? 3 : 1;
            answer.uintValue = 65536;
            answer.boolValue = true;
            return { Action::answer, ScriptedWorker::asReceived (MidiRpcQueryResponse (answer, request.getSeqNr())) };
        }
        // Other requests get the default reaction, which also supplies the device name checked
        // below.
        return {};
    });
    ASSERT_TRUE (scripted.device->startHandshake());
    ASSERT_TRUE (waitUntil ([&] { return ! scripted.device->isHandshakeRunning(); }));
    // These checks come first because the ones after stop() would pass just as well if the records
    // had never been filled.
    ASSERT_EQ (scripted.device->getStorageSpace().freeBytes, 100u);
    ASSERT_TRUE (scripted.device->isStereoSupported());
    ASSERT_EQ (scripted.device->getFileChunkSizeMax(), 65536);
    ASSERT_EQ (scripted.device->getDeviceInfo().name, "Scripted device");

    scripted.device->stop();

    EXPECT_TRUE (scripted.device->isStopped());
    EXPECT_EQ (scripted.device->getStorageSpace(), MidiRpcStorageSpaceResponse::Data {});
    EXPECT_EQ (scripted.device->getDeviceInfo(), MidiRpcPingResponse::DeviceInfo {});
    EXPECT_EQ (scripted.device->getSoftwareVersion(), MidiRpcSoftwareVersionResponse::Data {});
    EXPECT_FALSE (scripted.device->isStereoSupported());
    EXPECT_EQ (scripted.device->getFileChunkSizeMax(), 32768);
    // The list of commands outlives the stop: 0xC8 is still supported, while an operation that was
    // not listed is still refused.
    EXPECT_TRUE (scripted.device->isCommandSupported (0xC8));
    EXPECT_TRUE (scripted.device->isStorageSpaceSupported());
    EXPECT_FALSE (scripted.device->isFsDeleteFileSupported());

    // A stopped device can be started again.
    EXPECT_TRUE (scripted.device->start());
    EXPECT_FALSE (scripted.device->isStopped());
}

TEST_F (RpcDeviceTest, StartHandshakeWhileItRunsChangesNothing)
{
    ScriptedDevice scripted;
    scripted.worker->setScript (hold);
    ASSERT_TRUE (scripted.device->startHandshake());
    // The handshake now hangs in its first request, so it is certain to be running when it is
    // started a second time.
    ASSERT_TRUE (waitUntil ([&] { return scripted.worker->heldCount() == 1; }));
    EXPECT_FALSE (scripted.device->startHandshake());
    EXPECT_TRUE (scripted.device->isHandshakeRunning());
    // Still the one request of the first handshake: the refused start sent nothing.
    EXPECT_EQ (scripted.worker->requestCount(), 1);

    scripted.device->onWorkerDeviceDisconnected();
    EXPECT_TRUE (log.contains (spdlog::level::info, "RpcDevice::onWorkerDeviceDisconnected()"));
    EXPECT_TRUE (waitUntil ([&] { return ! scripted.device->isHandshakeRunning(); }));
    // A disconnect ends the handshake but does not stop the worker.
    EXPECT_TRUE (scripted.worker->isRunning());
}

TEST_F (RpcDeviceTest, StorageSpaceCallsLeaveTheHandshakesRecordAlone)
{
    ScriptedDevice scripted;
    // Atomic because the script may read it on another thread than the one that changes it here.
    std::atomic<uint64_t> freeBytes { 111 };
    scripted.worker->setScript ([&] (const MidiRpcMessage& request) -> Reaction {
        if (request.id != 0x05)
            return {};
        return { Action::answer, ScriptedWorker::asReceived (MidiRpcStorageSpaceResponse ({ 0, freeBytes, 999 }, request.getSeqNr())) };
    });
    ASSERT_TRUE (scripted.device->startHandshake());
    ASSERT_TRUE (waitUntil ([&] { return ! scripted.device->isHandshakeRunning(); }));
    ASSERT_EQ (scripted.device->getStorageSpace().freeBytes, 111u);

    freeBytes = 222;
    MidiRpcStorageSpaceResponse::Data space;
    ASSERT_TRUE (scripted.device->storageSpace (MidiRpcStorageSpaceRequest::StorageTypeId { 1 }, space).ok);
    EXPECT_EQ (space.freeBytes, 222u);
    // The call returns 222 to its caller only; the device keeps the 111 it got in the handshake.
    EXPECT_EQ (scripted.device->getStorageSpace().freeBytes, 111u);
}

TEST_F (RpcDeviceTest, SendRawMidiReportsWhatTheWorkerDid)
{
    ScriptedDevice scripted;
    EXPECT_TRUE (scripted.device->sendRawMidi (juce::MidiMessage::noteOn (1, 60, 0.5f)));
    scripted.worker->setSendRawResult (false);
    EXPECT_FALSE (scripted.device->sendRawMidi (juce::MidiMessage::noteOn (1, 60, 0.5f)));
    // The message that failed counts as well, since it did reach the worker. Raw messages are not
    // requests, so the other count stays at 0.
    EXPECT_EQ (scripted.worker->rawMessageCount(), 2);
    EXPECT_EQ (scripted.worker->requestCount(), 0);
}

TEST_F (RpcDeviceTest, AQueuedCallHoldsNoReferenceToTheDevice)
{
    ScriptedDevice scripted;
    scripted.worker->setScript (hold);
    // One queued call with callbacks and one without, as either could have captured the device.
    auto future = scripted.device->fsCreateDirAsync (
        "/New", [] {}, [] {});
    auto listing = scripted.device->dataListAsync ("/projects");
    ASSERT_EQ (scripted.worker->heldCount(), 2);
    // The only owner is the test's own pointer. A queued call that shared ownership would raise
    // the count and could keep the device alive after its owner let go.
    EXPECT_EQ (scripted.device.use_count(), 1);
    scripted.worker->dropHeld();
}

namespace
{
// A worker whose invoke blocks until released, and which records what happens to it.
class BlockingWorker : public norvane::midi_rpc::CommunicationWorkerIfc
{
public:
    // Kept outside the worker and shared with the test, which reads the order after the worker has
    // been destroyed.
    struct Events
    {
        std::mutex lock;
        std::condition_variable released;
        bool release = false;
        // Atomic so that the test can poll it without taking the lock.
        std::atomic<bool> invokeEntered { false };
        std::vector<std::string> order;
        void note (std::string e)
        {
            const std::lock_guard<std::mutex> guard (lock);
            order.push_back (std::move (e));
        }
    };

    explicit BlockingWorker (std::shared_ptr<Events> e) : events (std::move (e)) {}
    ~BlockingWorker() override { events->note ("worker destroyed"); }

    bool invoke (std::shared_ptr<MidiRpcMessage>, std::function<void (MidiRpcMessage&)>) override
    {
        // A copy of its own keeps the events alive for this call even if the worker is destroyed
        // while it is blocked here.
        const auto e = events;
        e->invokeEntered = true;
        std::unique_lock<std::mutex> guard (e->lock);
        // The condition is checked before and after each wait, so neither a release that came
        // earlier nor a spurious wake-up does harm.
        e->released.wait (guard, [&] { return e->release; });
        // Written directly because the lock is already held; note() would try to take it a second
        // time.
        e->order.push_back ("invoke returned");
        return true;
    }
    void stop() override {}
    void start() override {}
    bool sendRaw (const juce::MidiMessage&) override { return false; }
    bool isRunning() override { return false; }
    bool isDeviceLost() override { return false; }

private:
    std::shared_ptr<Events> events;
};
} // namespace

TEST_F (RpcDeviceTest, DestroyingTheDeviceWaitsForTheHandshakeBeforeTheWorkerGoes)
{
    auto events = std::make_shared<BlockingWorker::Events>();
    // No grace period: the handshake is still inside the worker when stop() has given up waiting.
    auto device = std::make_unique<RpcDevice> (std::make_unique<BlockingWorker> (events), RpcDeviceTiming { 0 });
    // The handshake starts without a call from this test. Destruction may begin only once it is
    // inside invoke, or there would be nothing to wait for.
    ASSERT_TRUE (waitUntil ([&] { return events->invokeEntered.load(); }));

    // The release needs a thread of its own, because this one is blocked in device.reset() until
    // the handshake has returned.
    std::thread releaser ([&] {
        // Held until the worker is gone (the fault) or, as it should be, the device is seen
        // waiting for the handshake with its worker still alive.
        waitUntil ([&] {
            const std::lock_guard<std::mutex> guard (events->lock);
            return ! events->order.empty();
        },
                   500);
        // The flag is set under the lock the waiting invoke uses, so the change cannot slip in
        // between its check and its wait.
        const std::lock_guard<std::mutex> guard (events->lock);
        events->release = true;
        events->released.notify_all();
    });
    device.reset();
    releaser.join();

    const std::lock_guard<std::mutex> guard (events->lock);
    // Exactly these two entries in this order: the worker lives until its invoke has returned, and
    // it is destroyed once.
    EXPECT_EQ (events->order, (std::vector<std::string> { "invoke returned", "worker destroyed" }));
}

TEST_F (RpcDeviceTest, ResultOnlyFormsGiveTheResultsOfTheFullForms)
{
    using ResultOnly = std::function<RpcCallResult (RpcDeviceIfc&)>;
    // The last entry is the error expected when the device refuses. A nullptr marks the operations
    // that stay ok on a refusal and leave it in the data, which these short forms do not hand out.
    const std::vector<std::tuple<const char*, ResultOnly, const char*>> forms {
        { "fsDeleteFile", [] (RpcDeviceIfc& d) { return d.fsDeleteFile (path); }, "Device failed with operation" },
        { "fsRawDeleteFile", [] (RpcDeviceIfc& d) { return d.fsRawDeleteFile (path); }, "Device failed with operation" },
        { "fsRenameFile", [] (RpcDeviceIfc& d) { return d.fsRenameFile (path, otherPath); }, "Device failed with operation" },
        { "fsRawRenameFile", [] (RpcDeviceIfc& d) { return d.fsRawRenameFile (path, otherPath); }, "Device failed with operation" },
        { "fsCreateDir", [] (RpcDeviceIfc& d) { return d.fsCreateDir (path); }, "Device failed with operation" },
        { "fsRawCreateDir", [] (RpcDeviceIfc& d) { return d.fsRawCreateDir (path); }, "Device failed with operation" },
        { "fsDeleteDir", [] (RpcDeviceIfc& d) { return d.fsDeleteDir (path); }, "Device failed with operation" },
        { "fsRawDeleteDir", [] (RpcDeviceIfc& d) { return d.fsRawDeleteDir (path); }, "Device failed with operation" },
        { "dataMove", [] (RpcDeviceIfc& d) { return d.dataMove ("/projects/1", "/projects/2"); }, refusalText },
        { "dataCopy", [] (RpcDeviceIfc& d) { return d.dataCopy ("/projects/1", "/projects/2"); }, refusalText },
        { "dataSwap", [] (RpcDeviceIfc& d) { return d.dataSwap ("/projects/1", "/projects/2"); }, nullptr },
        { "dataClear", [] (RpcDeviceIfc& d) { return d.dataClear ("/projects/1"); }, nullptr },
    };
    ScriptedDevice scripted;
    const auto table = operationTable();
    for (const auto& [name, call, refusal] : forms)
    {
        SCOPED_TRACE (name);
        for (const bool succeed : { true, false })
        {
            scripted.worker->setScript ([&] (const MidiRpcMessage& request) {
                // Finds the answer by the id of the request, so one script serves all the forms.
                // An id without a row falls through to the default reaction.
                for (const auto& row : table)
                    if (row.commandId == request.id)
                        return Reaction { Action::answer, row.reply (request, succeed) };
                return Reaction {};
            });
            const auto result = call (*scripted.device);
            // A refused dataSwap has no error text, so it is expected to be ok with an empty
            // error; a refused dataMove must fail with refusalText.
            const bool fails = ! succeed && refusal != nullptr;
            EXPECT_EQ (result.ok, ! fails);
            EXPECT_EQ (result.error, fails ? refusal : "");
        }
    }
}
