// Uploads that end half way: cancelled by the user (the manager's cancel) or cut short by the
// shutdown (the manager's destruction), for each kind of upload, on a device that keeps what an
// unfinished upload wrote and on one that drops it. The device then lists nothing at the
// destination that a user could take for the upload, and no writer stays open.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>

#include <gtest/gtest.h>

#include "backup_fixtures.h"
#include "crafted_zip.h"
#include "jobs/backup_container.h"
#include "jobs/ferrin_manager.h"
#include "jobs/job_factory.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/worker_timings.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::FaultPlan;
using ferrin::testing::pumpUntil;
using ferrin::testing::SimulatorConfig;

namespace
{
constexpr int uploadDevice = 5;

enum class UploadKind
{
    sampleFile,   // an audio file copied into the sample file system
    rawFile,      // a sound package copied into the raw file system
    sampleSlot,   // an audio file sent into a sample slot of the data store
    restoredSlot, // a backup restored into a project slot
};

const char* describeKind (UploadKind kind)
{
    switch (kind)
    {
        case UploadKind::sampleFile: return "file upload (sample file system)";
        case UploadKind::rawFile: return "file upload (raw file system)";
        case UploadKind::sampleSlot: return "sample upload (slot)";
        case UploadKind::restoredSlot: return "slot upload (restored backup)";
    }
    return "";
}

uint8_t writeCommandOf (UploadKind kind)
{
    switch (kind)
    {
        case UploadKind::sampleFile: return 0x46;
        case UploadKind::rawFile: return 0x47;
        case UploadKind::sampleSlot:
        case UploadKind::restoredSlot: return 0x58;
    }
    return 0;
}

std::string asText (const std::vector<uint8_t>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

// A simulated device and the manager that runs the upload's job, with the job in reach of the
// simulator's thread.
struct UploadRun
{
    UploadRun (UploadKind k, bool keepsPartialUploads, ScratchFolder& scratch, norvane::midi_rpc::RpcDeviceTiming deviceTiming = {})
        : kind (k), sim (configFor (k, keepsPartialUploads))
    {
        sim.addSampleFolder ("/samples");
        sim.addRawFolder ("/presets");
        sim.addDataFolder ("/samples");
        sim.setSlot ("/samples", 1, {});
        registry.addSimulatedDevice (uploadDevice, sim, ferrin::testing::answeredCalls, deviceTiming);
        source = makeSource (scratch);
        manager = std::make_unique<FerrinManager> (registry, false, FerrinManager::AcceptsFile {},
                                                   [this] (int type, std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r) {
                                                       auto job = createJob (type, std::move (t), r);
                                                       running = job.get();
                                                       return job;
                                                   });
    }

    ~UploadRun()
    {
        manager.reset();
        sim.setRequestObserver ({});
    }

    static SimulatorConfig configFor (UploadKind kind, bool keepsPartialUploads)
    {
        SimulatorConfig config;
        config.keepPartialUploads = keepsPartialUploads;
        // A device with the raw file system alone.
        static const std::vector<uint8_t> sampleFileSystem { 0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x23, 0x30, 0x31, 0x40, 0x41 };
        if (kind == UploadKind::rawFile)
            std::erase_if (config.supportedCommands,
                           [] (uint8_t id) { return std::find (sampleFileSystem.begin(), sampleFileSystem.end(), id) != sampleFileSystem.end(); });
        return config;
    }

    juce::File makeSource (ScratchFolder& scratch) const
    {
        const auto tone = ferrin::testing::makeAudio (1, 48000, [] (int, int f) { return 0.25f * std::sin (0.01f * static_cast<float> (f)); });
        switch (kind)
        {
            case UploadKind::sampleFile:
            case UploadKind::sampleSlot:
            {
                const auto file = scratch / "tone.wav";
                ferrin::testing::writeWavFile (file, tone, 48000.0, 16);
                return file;
            }
            case UploadKind::rawFile:
            {
                const auto zip = crafted_zip::zip ({ { "manifest.json", "{}" }, { "Bass", asText (backup_fixtures::payloadOf (100000, 2)) } });
                const auto file = scratch / "Bass.ptpst";
                file.replaceWithData (zip.getData(), zip.getSize());
                return file;
            }
            case UploadKind::restoredSlot:
            {
                norvane::cloud::model::Container container;
                container.FormatVersion = "1.0";
                container.ProductType = { 20 };
                container.FileType = "Project";
                container.Payload = "Song";
                const auto zip = crafted_zip::zip (
                    { { "manifest.json", norvane::cloud::model::containerToJson (container) }, { "Song", asText (backup_fixtures::payloadOf (100000, 3)) } });
                const auto file = scratch / "Song.coprj";
                file.replaceWithData (zip.getData(), zip.getSize());
                return file;
            }
        }
        return {};
    }

    void queue()
    {
        switch (kind)
        {
            case UploadKind::sampleFile:
                manager->addJob (FerrinTaskType::copy, Locurl::fromFile (source), Locurl (uploadDevice, "/samples", "tone.wav", true, 0), false);
                break;
            case UploadKind::rawFile:
                manager->addJob (FerrinTaskType::copy, Locurl::fromFile (source), Locurl (uploadDevice, "/presets", "Bass.ptpst", true, 0), false);
                break;
            case UploadKind::sampleSlot:
                manager->addJob (FerrinTaskType::sample, Locurl::fromFile (source), Locurl (uploadDevice, "/samples/1", "", true, 0), false);
                break;
            case UploadKind::restoredSlot:
                manager->addJob (FerrinTaskType::backup, Locurl::fromFile (source), Locurl (uploadDevice, "/projects/1", "", true, 0), false);
                break;
        }
    }

    // Queues the upload and holds its second chunk at the device until the job was told to exit,
    // as a cancel during a long upload finds it; true once the chunk is held.
    bool startAndHoldTheSecondChunk()
    {
        sim.setRequestObserver ([this] (uint8_t id, const std::vector<uint8_t>&) {
            if (id != writeCommandOf (kind) || ++writes != 2)
                return;
            held = true;
            ferrin::testing::waitUntil ([this] {
                const auto* job = running.load();
                return job != nullptr && job->shouldExit();
            });
        });
        queue();
        return pumpUntil ([this] { return held.load(); });
    }

    // What the device lists at the destination: nothing, or the bytes it holds there.
    std::optional<std::vector<uint8_t>> listed() const
    {
        switch (kind)
        {
            case UploadKind::sampleFile: return sim.sampleFile ("/samples/tone");
            case UploadKind::rawFile: return sim.rawFile ("/presets/Bass.pt-snd");
            case UploadKind::sampleSlot:
            case UploadKind::restoredSlot:
            {
                const auto slot = sim.slot (kind == UploadKind::sampleSlot ? "/samples/1" : "/projects/1");
                if (! slot || ! slot->inUse)
                    return std::nullopt;
                return slot->content;
            }
        }
        return std::nullopt;
    }

    UploadKind kind;
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    juce::File source;
    std::unique_ptr<FerrinManager> manager;
    std::atomic<FerrinJob*> running { nullptr };
    std::atomic<int> writes { 0 };
    std::atomic<bool> held { false };
};

std::string describeListing (const std::optional<std::vector<uint8_t>>& content)
{
    return content ? std::to_string (content->size()) + " bytes" : std::string ("nothing");
}

constexpr UploadKind everyKind[] = { UploadKind::sampleFile, UploadKind::rawFile, UploadKind::sampleSlot, UploadKind::restoredSlot };
} // namespace

TEST (CancelledUpload, ACancelOrAShutdownMidUploadLeavesNothingListedOnTheDevice)
{
    for (const bool shutdown : { false, true })
        for (const bool keepsPartial : { false, true })
            for (const auto kind : everyKind)
            {
                const auto trace = std::string (describeKind (kind)) + (shutdown ? ", shut down, " : ", cancelled, ")
                    + (keepsPartial ? "device keeps partial uploads" : "device drops partial uploads");
                SCOPED_TRACE (trace);
                ScratchFolder scratch;
                UploadRun run (kind, keepsPartial, scratch);
                ASSERT_TRUE (run.startAndHoldTheSecondChunk());

                if (shutdown)
                {
                    // The manager's destruction tells the job to exit and waits for it.
                    run.manager.reset();
                }
                else
                {
                    const auto tasks = run.manager->getTasks();
                    ASSERT_EQ (tasks.size(), 1u);
                    run.manager->removeTask (0);
                    ASSERT_TRUE (pumpUntil ([&] { return tasks[0]->status.load() == FerrinTaskStatus::failed; }));
                }

                std::cout << "[ listed   ] " << trace << ": " << describeListing (run.listed()) << std::endl;
                EXPECT_EQ (run.listed(), std::nullopt);
                EXPECT_TRUE (run.sim.openHandles().empty());
            }
}

TEST (CancelledUpload, TheCleanUpOfACancelledUploadGivesUpOnASilentDevice)
{
    // The device takes the held chunk and then answers nothing: the worker would wait twenty
    // seconds for each call of the clean-up; the clean-up's own bound ends it long before.
    ScratchFolder scratch;
    norvane::midi_rpc::RpcDeviceTiming deviceTiming;
    deviceTiming.cleanupWaitMs = 300;
    UploadRun run (UploadKind::sampleSlot, true, scratch, deviceTiming);
    ASSERT_TRUE (run.startAndHoldTheSecondChunk());
    for (const uint8_t id : { uint8_t (0x53), uint8_t (0x59), uint8_t (0x5C) })
        run.sim.addFault (id, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);

    const auto tasks = run.manager->getTasks();
    const auto start = juce::Time::getMillisecondCounter();
    run.manager->removeTask (0);
    ASSERT_TRUE (pumpUntil ([&] { return tasks[0]->status.load() == FerrinTaskStatus::failed; }));
    // Before the worker's first resend of the unanswered close.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, static_cast<uint32_t> (ferrin::testing::answeredCalls.resendAfterMs));
    run.sim.clearFaults();
}
