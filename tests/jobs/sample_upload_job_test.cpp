#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>

#include "device_api/rpc_device.h"
#include "jobs/sample_upload_job.h"
#include "sample_slot_fixture.h"
#include "testing/counting_worker.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"

namespace sample_slots
{
using ferrin::testing::Fault;
using ferrin::testing::FaultPlan;

namespace
{
struct SampleUploadJobTest : SampleSlotTest
{
    Bytes payloadFor (const juce::String& name, const std::vector<float>& samples) const
    {
        return buildDevicePayload (encodeSampleBlock (name, samples));
    }

    // Starts the upload of 1 s of audio, whose block goes out in four chunks, with the second one
    // answered `lateMs` late; returns once that chunk has reached the device.
    std::unique_ptr<FerrinJob> startWritingWithSecondChunkLate (const std::shared_ptr<FerrinTask>& task, int lateMs)
    {
        sim.addFault (dataWritePartial, Fault::lateAnswer (lateMs), 2);
        auto job = createJob (task->type, task, registry);
        runner.start (*job);
        EXPECT_TRUE (ferrin::testing::waitUntil ([&] { return sim.requestCount (dataWritePartial) >= 2; }));
        return job;
    }

    std::shared_ptr<FerrinTask> longUpload() { return uploadTask (writeWav ("long.wav", monoBuffer (ramp (48000)))); }
};

// Keeps the device busy with one request (the nth of a command after this is made) until released:
// it answers that request, and takes up the ones after it, only then.
class HeldRequest
{
public:
    HeldRequest (ferrin::testing::DeviceSimulator& s, uint8_t commandId, int occurrence) : sim (s)
    {
        sim.setRequestObserver ([state = state, commandId, occurrence] (uint8_t id, const Bytes&) {
            if (id != commandId)
                return;
            std::unique_lock<std::mutex> hold (state->lock);
            if (++state->seen != occurrence)
                return;
            ++state->held;
            state->changed.wait (hold, [&] { return state->released; });
        });
    }
    ~HeldRequest()
    {
        sim.setRequestObserver ({});
        release();
    }
    HeldRequest (const HeldRequest&) = delete;
    HeldRequest& operator= (const HeldRequest&) = delete;

    bool isHeld() const { return timesHeld() > 0; }
    int timesHeld() const
    {
        const std::lock_guard<std::mutex> hold (state->lock);
        return state->held;
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> hold (state->lock);
            state->released = true;
        }
        state->changed.notify_all();
    }

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable changed;
        int seen = 0;
        int held = 0;
        bool released = false;
    };
    ferrin::testing::DeviceSimulator& sim;
    // Shared with the observer, which the simulator may still be running when this goes.
    std::shared_ptr<State> state = std::make_shared<State>();
};
} // namespace

TEST_F (SampleUploadJobTest, WritesThePayloadOfTheBlockIntoTheEmptySlot)
{
    const auto samples = ramp (1000);
    const auto file = writeWav ("kick drum.wav", monoBuffer (samples));
    const auto task = uploadTask (file);
    run (task);

    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (task->getMessage(), "");
    EXPECT_EQ (task->progress.load(), 1.0f);
    EXPECT_EQ (task->totalSize.load(), static_cast<uint64_t> (file.getSize()));
    const auto expected = payloadFor ("kick drum", samples);
    EXPECT_EQ (expected.size(), 2107u);
    EXPECT_EQ (slotContent (1), expected);
    EXPECT_TRUE (sim.slot ("/samples/1")->inUse);
}

TEST_F (SampleUploadJobTest, RefusesAnOccupiedSlotWithNothingSent)
{
    sim.setSlot ("/samples", 2, slotHolding ("OLD", { 1, 2, 3 }));
    const auto task = uploadTask (writeWav ("a.wav", monoBuffer (ramp (10))), 2);
    run (task);

    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "Position already contains data. Refresh the listing and try again.");
    EXPECT_EQ (sim.requestCount (dataWriteOpen), 0);
    EXPECT_EQ (slotContent (2), (Bytes { 1, 2, 3 }));
}

TEST_F (SampleUploadJobTest, PrepareFailuresWriteNothing)
{
    const auto file = writeWav ("a.wav", monoBuffer (ramp (10)));
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        Locurl destination;
        juce::String message;
    };
    const Case cases[] = {
        { "listing refused: its ok byte is 0", [&] { sim.addFault (dataList, Fault::refusal ("busy")); }, slotPlace (1),
          "Could not verify that target position is empty." },
        { "folder missing", [] {}, Locurl (deviceIndex, "/nowhere/1", "", true, 0), "Could not verify that target position is empty." },
        { "no such slot", [] {}, slotPlace (9), "Verification list is empty." },
        { "no such device", [] {}, slotPlace (1, 9), "Couldn't connect to device" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        const auto task = std::make_shared<FerrinTask> (FerrinTaskType::sample, Locurl::fromFile (file), c.destination, 0, false, false);
        run (task);
        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), c.message);
    }
    EXPECT_EQ (sim.requestCount (dataWriteOpen), 0);
}

TEST_F (SampleUploadJobTest, SourceProblemsEndTheWork)
{
    const auto notAudio = scratch / "notes.wav";
    ASSERT_TRUE (notAudio.replaceWithText ("not a wave file"));
    const auto silentFile = writeWav ("empty.wav", juce::AudioBuffer<float> (1, 0));
    const std::pair<juce::File, juce::String> cases[] = {
        { scratch / "missing.wav", "Couldn't find file to send: " + (scratch / "missing.wav").getFullPathName() },
        { notAudio, "Could not convert sample data" },
        { silentFile, "Could not convert sample data: the file holds no audio" },
    };
    for (const auto& [file, message] : cases)
    {
        const auto task = uploadTask (file);
        run (task);
        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), message);
    }
    EXPECT_EQ (sim.requestCount (dataWriteOpen), 0);
}

TEST_F (SampleUploadJobTest, TwoRefusedWritesThenSuccess)
{
    ferrin::testing::ScopedLogCapture capture;
    sim.addFault (dataWriteOpen, Fault::refusal(), 1, 2);
    const auto samples = ramp (500);
    const auto task = uploadTask (writeWav ("snare.wav", monoBuffer (samples)));
    run (task);

    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (slotContent (1), payloadFor ("snare", samples));
    EXPECT_EQ (sim.requestCount (dataWriteOpen), 3);
    std::vector<std::string> failures;
    for (const auto& line : capture.sink().lines())
        if (line.level == spdlog::level::err && line.text.rfind ("Couldn't write sample file", 0) == 0)
            failures.push_back (line.text);
    EXPECT_EQ (failures, (std::vector<std::string> { "Couldn't write sample file: Refused by the simulator, attempt: 0", "Couldn't write sample file: Refused by the simulator, attempt: 1" }));
}

TEST_F (SampleUploadJobTest, ThreeFailedWritesLeaveTheSlotEmpty)
{
    // Every chunk of the block arrives corrupted: the device refuses it each time.
    sim.addFault (dataWritePartial, Fault::badCrc(), 2, FaultPlan::everyOccurrence);
    const auto task = uploadTask (writeWav ("a.wav", monoBuffer (ramp (100))));
    run (task);

    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_TRUE (task->getMessage().startsWith ("Couldn't write sample file: ")) << task->getMessage();
    EXPECT_EQ (sim.requestCount (dataWriteOpen), 3);
    EXPECT_TRUE (slotContent (1).empty());
    EXPECT_FALSE (sim.slot ("/samples/1")->inUse);
}

TEST_F (SampleUploadJobTest, CancelMidWriteEndsWithinOneChunk)
{
    // The task is stopped while the second chunk travels.
    const auto task = longUpload();
    const auto job = startWritingWithSecondChunkLate (task, 300);
    task->stop = true;
    const auto chunksAtStop = sim.requestCount (dataWritePartial);
    ASSERT_TRUE (runner.waitForEnd (*job));

    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "Couldn't write sample file: Cancelled");
    EXPECT_LE (sim.requestCount (dataWritePartial), chunksAtStop + 1);
    EXPECT_LT (sim.requestCount (dataWritePartial), 5); // the trailer never went out
    EXPECT_EQ (sim.requestCount (dataWriteOpen), 1);    // a cancelled write is not tried again
    EXPECT_TRUE (slotContent (1).empty());
    EXPECT_FALSE (sim.slot ("/samples/1")->inUse);
}

TEST_F (SampleUploadJobTest, PoolExitRequestMidWriteEndsTheCallInFlight)
{
    // The manager's cancel of a running task also asks the pool job to exit: the job stops waiting
    // for the call in flight and sends no further chunk. Its clean-up still closes the writer: the
    // device answers calls in order, so the close waits in the worker's queue behind the call the
    // job left, and reaches the device once that is answered, also when the clean-up's bound has
    // passed by then (a loaded machine, a slow device): the job does not wait for it that long.
    struct Case
    {
        const char* what;
        uint8_t heldCommand; // the request the device is busy with when the exit comes; 0: the second chunk is lost
        int heldOccurrence;
        int closesQueued; // the job's closes waiting in the worker when the device goes on; -1: it goes on after the job's end
        int cleanupWaitMs;
        int chunks, opens, closes;
    };
    const Case cases[] = {
        { "a chunk's answer is due", dataWritePartial, 2, 1, ferrin::testing::hangBoundMs, 2, 1, 1 },
        { "the answer comes after the clean-up's bound", dataWritePartial, 2, -1, 50, 2, 1, 1 },
        { "the chunk was lost and its resend is due", 0, 0, 1, ferrin::testing::hangBoundMs, 3, 1, 1 },
        // Every chunk went out (the payload's header, its block in twelve, its trailer), and what
        // they wrote is taken away again.
        { "the writer's close is on its way", dataWriteClose, 1, 2, ferrin::testing::hangBoundMs, 14, 1, 2 },
        { "the slot is being looked at before the writer opens", dataList, 2, 0, ferrin::testing::hangBoundMs, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ferrin::testing::ScopedLogCapture capture;
        sim.clearRequestLog();
        sim.clearFaults();
        registry.remove (deviceIndex);
        auto counting = std::make_unique<ferrin::testing::CountingWorker> (sim.connectDirect (sim.givingUpOnlyOnLostCalls ({ 5, 50, 4 })));
        const auto& worker = *counting;
        registry.addDevice (deviceIndex, std::move (counting), { 1000, c.cleanupWaitMs });

        std::optional<HeldRequest> held;
        if (c.heldCommand != 0)
            held.emplace (sim, c.heldCommand, c.heldOccurrence);
        else
        {
            sim.holdResends (true);
            sim.addFault (dataWritePartial, Fault::noAnswer(), 2);
        }

        const auto task = longUpload();
        const auto job = createJob (task->type, task, registry);
        runner.start (*job);
        ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return held ? held->isHeld() : sim.requestCount (dataWritePartial) == 2; }));
        task->stop = true;
        job->signalJobShouldExit();

        if (c.closesQueued >= 0)
        {
            ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return worker.invoked (dataWriteClose) == c.closesQueued; }));
            // The close waits behind the call the device has not finished, or the resend not yet due.
            EXPECT_EQ (sim.requestCount (dataWriteClose), 0);
            if (! held)
                EXPECT_EQ (sim.requestCount (dataWritePartial), 2);
        }
        else
        {
            ASSERT_TRUE (runner.waitForEnd (*job));
            EXPECT_EQ (sim.requestCount (dataWriteClose), 0);
        }
        if (held)
            held->release();
        sim.holdResends (false);

        ASSERT_TRUE (runner.waitForEnd (*job));
        EXPECT_TRUE (ferrin::testing::waitUntil ([&] { return sim.requestCount (dataWriteClose) == c.closes && sim.openHandles().empty(); }));
        EXPECT_EQ (task->getMessage(), "Couldn't write sample file: Cancelled");
        EXPECT_EQ (sim.requestCount (dataWritePartial), c.chunks);
        EXPECT_EQ (sim.requestCount (dataWriteOpen), c.opens);
        EXPECT_EQ (sim.requestCount (dataWriteClose), c.closes);
        EXPECT_TRUE (slotContent (1).empty());
        if (held)
            EXPECT_EQ (held->timesHeld(), 1);
        if (HasFailure())
            for (const auto& line : capture.sink().lines())
                std::cerr << "log: " << line.text << "\n";
    }
}

TEST_F (SampleUploadJobTest, ALostOpenRequestIsWaitedForThroughItsResend)
{
    // The clean-up's bound is for the exit request: an open the device answers only to the resend
    // is no reason to give up, and a writer it opened then would stay open with nobody to close it.
    registry.remove (deviceIndex);
    registry.addSimulatedDevice (deviceIndex, sim, sim.givingUpOnlyOnLostCalls ({ 5, 300, 4 }), { 1000, 100 });
    sim.addFault (dataWriteOpen, Fault::noAnswer());
    const auto samples = ramp (500);
    const auto task = uploadTask (writeWav ("hat.wav", monoBuffer (samples)));
    run (task);

    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (sim.requestCount (dataWriteOpen), 2);
    EXPECT_TRUE (sim.openHandles().empty());
    EXPECT_EQ (slotContent (1), payloadFor ("hat", samples));
}

} // namespace sample_slots
