#include <iostream>

#include "device_api/rpc_device.h"
#include "jobs/sample_upload_job.h"
#include "sample_slot_fixture.h"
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
    // for the chunk in flight and sends no further one. Its clean-up still closes the writer: the
    // device answers calls in order, so that waits for the late answer, but never longer than the
    // clean-up's own bound.
    ferrin::testing::ScopedLogCapture capture;
    const auto task = longUpload();
    const auto job = startWritingWithSecondChunkLate (task, 3000);
    const auto start = juce::Time::getMillisecondCounter();
    task->stop = true;
    job->signalJobShouldExit();
    ASSERT_TRUE (runner.waitForEnd (*job));

    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u + static_cast<uint32_t> (norvane::midi_rpc::RpcDeviceTiming {}.cleanupWaitMs));
    EXPECT_EQ (task->getMessage(), "Couldn't write sample file: Cancelled");
    EXPECT_EQ (sim.requestCount (dataWritePartial), 2);
    EXPECT_EQ (sim.requestCount (dataWriteOpen), 1);
    EXPECT_EQ (sim.requestCount (dataWriteClose), 1);
    EXPECT_TRUE (slotContent (1).empty());
    // Seen once in many loaded runs: what the job and the link did, for the next time.
    if (HasFailure())
        for (const auto& line : capture.sink().lines())
            std::cerr << "log: " << line.text << "\n";
}

} // namespace sample_slots
