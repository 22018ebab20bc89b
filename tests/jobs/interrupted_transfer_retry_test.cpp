// A transfer cut off by an unplug is retried once the device is plugged in again. The device keeps
// the reader or writer of the cut transfer open across the unplug, as the simulator does.

#include <gtest/gtest.h>

#include "backup_fixtures.h"
#include "crafted_zip.h"
#include "jobs/backup_container.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::Fault;
using ferrin::testing::FaultPlan;
using ferrin::testing::pumpUntil;
using ferrin::testing::SimulatedSlot;

namespace
{
constexpr uint8_t sampleReadChunk = 0x36, sampleWriteChunk = 0x46, dataWritePartial = 0x58;

std::string restoreArchive (const backup_fixtures::Bytes& payload)
{
    norvane::cloud::model::Container c;
    c.FormatVersion = "1.0";
    c.ProductType = { 20 };
    c.FileType = "Project";
    c.Payload = "Song";
    const auto zip = crafted_zip::zip ({ { "manifest.json", norvane::cloud::model::containerToJson (c) },
                                         { "Song", std::string (payload.begin(), payload.end()) } });
    return std::string (static_cast<const char*> (zip.getData()), zip.getSize());
}

// The job stack with the product's pacing on virtual MIDI ports, and a scratch folder.
struct RetryStack
{
    static ferrin::testing::JobStackTiming timing()
    {
        ferrin::testing::JobStackTiming t;
        t.worker = ferrin::testing::answeredCalls;
        return t;
    }

    std::shared_ptr<FerrinTask> firstTask()
    {
        if (! pumpUntil ([&] { return ! stack.manager().getTasks().empty(); }))
            return {};
        return stack.manager().getTasks().front();
    }

    bool ended (const std::shared_ptr<FerrinTask>& task)
    {
        return task != nullptr && pumpUntil ([&] { return task->status.load() >= FerrinTaskStatus::done && stack.manager().getJobCount() == 0; });
    }

    ScratchFolder scratch;
    ferrin::testing::JobStack stack { timing() };
    int device = 0;
};
} // namespace

// Unplugged in the middle of each kind of transfer, plugged in again, retried: the retry ends Done,
// nothing stays open on the device, and the file the cut transfer used can be renamed.
TEST (InterruptedTransferRetry, RetryAfterAnUnplugEndsDone)
{
    struct Case
    {
        const char* name;
        uint8_t chunkCommand;
        std::function<void (RetryStack&, int device)> queue;
        std::function<void (RetryStack&)> expectDone;
    };
    const auto wav = ferrin::testing::makeWavBytes (ferrin::testing::makeAudio (1, 96000, [] (int, int f) { return 0.3f * std::sin (0.01f * static_cast<float> (f)); }),
                                                    48000.0, 16);
    const auto sample = backup_fixtures::deviceSampleBytes (96000, false, 0, 0, 0, 3);
    const auto payload = backup_fixtures::payloadOf (200000, 4);
    const Case cases[] = {
        { "upload", sampleWriteChunk,
          [&] (RetryStack& t, int device) {
              const auto file = t.scratch / "long.wav";
              file.replaceWithData (wav.getData(), wav.getSize());
              t.stack.manager().addJob (FerrinTaskType::copy, Locurl::fromFile (file), Locurl (device, "/samples", "long.wav", true, 0), false);
          },
          [&] (RetryStack& t) {
              EXPECT_TRUE (t.stack.sim.sampleFile ("/samples/long").has_value());
              uint8_t ok = 0;
              EXPECT_TRUE (t.stack.registry.getDevice (t.device).lock()->fsRenameFile ("/samples/long", "/samples/renamed", ok).ok);
          } },
        { "download", sampleReadChunk,
          [&] (RetryStack& t, int device) {
              t.stack.manager().addJob (FerrinTaskType::copy, Locurl (device, "/samples", "kept", false, 0),
                                        Locurl::fromString ((t.scratch / "kept.wav").getFullPathName()), false);
          },
          [&] (RetryStack& t) {
              EXPECT_TRUE ((t.scratch / "kept.wav").existsAsFile());
              uint8_t ok = 0;
              EXPECT_TRUE (t.stack.registry.getDevice (t.device).lock()->fsRenameFile ("/samples/kept", "/samples/renamed", ok).ok);
          } },
        { "slot restore", dataWritePartial,
          [&] (RetryStack& t, int device) {
              const auto file = t.scratch / "Song.oyprj";
              const auto archive = restoreArchive (payload);
              file.replaceWithData (archive.data(), archive.size());
              t.stack.api->download (device, "/projects/1", file.getFullPathName().toStdString());
          },
          [&] (RetryStack& t) { EXPECT_EQ (t.stack.sim.slot ("/projects/1")->content, payload); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RetryStack t;
        auto& sim = t.stack.sim;
        sim.addSampleFolder ("/samples");
        sim.putSampleFile ("/samples/kept", sample);
        sim.setSlot ("/projects", 1, SimulatedSlot { "", {}, SimulatedSlot::readable | SimulatedSlot::writable, false });
        t.device = t.stack.connectSimulator();
        ASSERT_NE (t.device, 0);
        // From the second chunk on the device takes its time, so the unplug finds the transfer mid-way.
        sim.addFault (c.chunkCommand, Fault::lateAnswer (100), 2, FaultPlan::everyOccurrence);

        c.queue (t, t.device);
        const auto task = t.firstTask();
        ASSERT_NE (task, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return sim.requestCount (c.chunkCommand) >= 2; }));
        sim.setPresent (false);
        t.stack.unplug();
        ASSERT_TRUE (t.ended (task));
        ASSERT_EQ (task->status, FerrinTaskStatus::failed);
        ASSERT_FALSE (sim.openHandles().empty()); // the device keeps the cut transfer's handle

        sim.clearFaults();
        sim.setPresent (true);
        ASSERT_EQ (t.stack.connectSimulator(), t.device);
        task->retry = true;
        t.stack.manager().retryRequested (task);
        ASSERT_TRUE (t.ended (task));
        EXPECT_EQ (task->status, FerrinTaskStatus::done) << task->getMessage();
        EXPECT_TRUE (sim.openHandles().empty());
        c.expectDone (t);
    }
}
