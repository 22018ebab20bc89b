/*
 * Checks the routines that device jobs share, mostly against a simulated device. Slots, files and
 * faults are placed in the simulator first, and its request log then tells whether the device was
 * asked at all. The lookups block until the device answers, so the tests run them through
 * offMessageThread or inside a pool job; the death test at the end shows what a direct call on the
 * message thread does. Packing, fractions and the progress callback are tested without a device.
 */
#include <atomic>
#include <gtest/gtest.h>

#include "jobs/device_job_routines.h"
#include "testing/command_ids.h"
#include "testing/device_registry_stand_in.h"
#include "testing/job_runner.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/off_message_thread.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using ferrin::testing::offMessageThread;
using ferrin::testing::SimulatedSlot;
using ferrin::testing::SimulatorConfig;

namespace
{
using ferrin::testing::dataListCommand;
// Leaving these commands out steers isDevicePathFree: without the first it asks the raw file
// system, and without both the call fails.
constexpr uint8_t sampleInfoCommand = 0x22;
constexpr uint8_t rawInfoCommand = 0x26;

// Starts from the default configuration; an id that is not in its list is passed over without an
// error.
SimulatorConfig without (std::initializer_list<uint8_t> ids)
{
    SimulatorConfig config;
    for (auto id : ids)
        std::erase (config.supportedCommands, id);
    return config;
}

// Gives each test a device at index 5 with one occupied slot: number 7 of "/projects", named
// "Song" and holding three bytes.
struct DeviceJobRoutinesTest : ::testing::Test
{
    DeviceJobRoutinesTest()
    {
        sim.addDataFolder ("/projects");
        sim.setSlot ("/projects", 7, SimulatedSlot { "Song", { 1, 2, 3 }, SimulatedSlot::readable, true });
        device = registry.addSimulatedDevice (5, sim);
        // Drops whatever was logged during the setup, so that tests can compare request counts
        // with exact numbers.
        sim.clearRequestLog();
    }

    // The order matters: members are destroyed in reverse, so the device and the registry go
    // before the simulator they talk to.
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    DeviceRegistryStandIn::DevicePtr device;
};

TEST_F (DeviceJobRoutinesTest, SlotLookup)
{
    // The slot number is taken from the path, not from the name. With "7" in the name only, the
    // result is empty and the device is not even asked.
    EXPECT_EQ (offMessageThread ([&] { return slotEntryName (Locurl (5, "/projects/", "7", false, 0), *device); }), "");
    EXPECT_EQ (sim.requestCount (dataListCommand), 0);

    EXPECT_EQ (offMessageThread ([&] { return slotEntryName (Locurl (5, "/projects/7", "", false, 0), *device); }), "Song");
    ASSERT_EQ (sim.requestCount (dataListCommand), 1);
    const auto entry = offMessageThread ([&] { return slotEntry (Locurl (5, "/projects/7/", "", false, 0), *device); });
    EXPECT_EQ (entry.name, "Song");
    EXPECT_EQ (entry.size, 3);
    EXPECT_TRUE (entry.inUse);

    // A refused listing and a slot number that is not listed both give the empty entry, so a
    // caller cannot tell the two apart from the result.
    sim.addFault (dataListCommand, Fault::refusal());
    EXPECT_EQ (offMessageThread ([&] { return slotEntry (Locurl (5, "/projects/7", "", false, 0), *device); }), DataListEntry {});
    EXPECT_EQ (offMessageThread ([&] { return slotEntry (Locurl (5, "/projects/99", "", false, 0), *device); }), DataListEntry {});
}

// The device never answers here, so a call can end early in just two ways: through the stop
// function handed to it, or through the exit signal of the pool job it runs in. Both are timed.
TEST_F (DeviceJobRoutinesTest, SlotEntryEndsOnStopAndOnPoolExitWithoutAnAnswer)
{
    sim.addFault (dataListCommand, Fault::noAnswer(), 1, ferrin::testing::FaultPlan::everyOccurrence);
    std::atomic<bool> stop { false };
    // Waits until the request has reached the simulator, so that the stop arrives in the middle of
    // the wait and not before the call has begun.
    std::thread canceller ([&] {
        ferrin::testing::waitUntil ([&] { return sim.requestCount (dataListCommand) >= 1; });
        stop = true;
    });
    const auto start = juce::Time::currentTimeMillis();
    EXPECT_EQ (offMessageThread ([&] { return slotEntry (Locurl (5, "/projects/7", "", false, 0), *device, [&] { return stop.load(); }); }), DataListEntry {});
    canceller.join();
    EXPECT_LT (juce::Time::currentTimeMillis() - start, 3000); // the quick device gives up only after ~1 s

    struct SlotJob : juce::ThreadPoolJob
    {
        SlotJob (norvane::midi_rpc::RpcDeviceIfc& d) : juce::ThreadPoolJob ("slot"), device (d) {}
        JobStatus runJob() override
        {
            started = true;
            // No stop function is passed, so only the pool's exit signal can cut this wait short.
            name = juce::String (slotEntry (Locurl (5, "/projects/7", "", false, 0), device).name);
            return jobHasFinished;
        }
        norvane::midi_rpc::RpcDeviceIfc& device;
        std::atomic<bool> started { false };
        // Starts as something other than empty, so that an empty name at the end proves that
        // slotEntry returned.
        juce::String name { "unset" };
    } job (*device);
    // The first call may have been resent before it gave up: count only the job's own request. A job
    // told to exit before it starts would be dropped by the pool without running.
    const auto requestsBefore = sim.requestCount (dataListCommand);
    ferrin::testing::JobRunner runner;
    runner.start (job);
    // Signalling only after the job's own request is out makes sure that the wait for an answer is
    // what gets interrupted.
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return job.started && sim.requestCount (dataListCommand) > requestsBefore; }));
    const auto signalled = juce::Time::currentTimeMillis();
    job.signalJobShouldExit();
    // The job's thread writes the name, so it may be read only once the job has ended.
    ASSERT_TRUE (runner.waitForEnd (job));
    EXPECT_LT (juce::Time::currentTimeMillis() - signalled, 3000);
    EXPECT_EQ (job.name, "");
}

// The path is split at its last slash into the folder to list and the name to look for. The log
// lines are compared exactly, including the two spaces after "Folder:".
TEST_F (DeviceJobRoutinesTest, FindSampleHashAndSize)
{
    ASSERT_TRUE (sim.putSampleFile ("/kick.wav", { 1, 2, 3, 4 }));
    ASSERT_TRUE (sim.addSampleFolder ("/drums"));
    ASSERT_TRUE (sim.putSampleFile ("/drums/Snare.wav", { 9, 9 }));
    ferrin::testing::ScopedLogCapture capture;

    const auto kick = offMessageThread ([&] { return findSampleHashAndSize (*device, "/kick.wav"); });
    ASSERT_TRUE (kick.has_value());
    EXPECT_EQ (kick->second, 4u);
    EXPECT_TRUE (capture.contains (spdlog::level::info, "Full Path: /kick.wav, Folder:  / Needle: kick.wav"));

    EXPECT_TRUE (offMessageThread ([&] { return findSampleHashAndSize (*device, "/drums/Snare.wav"); }).has_value());
    // Names are compared with their case: "snare.wav" does not find the listed "Snare.wav".
    EXPECT_FALSE (offMessageThread ([&] { return findSampleHashAndSize (*device, "/drums/snare.wav"); }).has_value());
    EXPECT_TRUE (capture.contains (spdlog::level::err,
                                   "Sample not found when trying to verify hash. Full Path: /drums/snare.wav, Folder:  /drums Needle: snare.wav"));

    // Without a slash the folder part is empty. Only the logged split is checked here, not the
    // result.
    offMessageThread ([&] { findSampleHashAndSize (*device, "kick.wav"); });
    EXPECT_TRUE (capture.contains (spdlog::level::info, "Full Path: kick.wav, Folder:   Needle: kick.wav"));
}

TEST (DeviceJobRoutines, IsDevicePathFreeByFileSystem)
{
    struct Case
    {
        const char* name;
        SimulatorConfig config;
        bool found;
        bool empty;
        std::optional<bool> free; // nothing: the call fails and isFree stays as it was
    };
    // On the raw file system an empty file counts as free if its content hash is 0, while on the
    // sample file system it is taken. The expected value is therefore computed from the
    // simulator's own hash.
    const bool emptyHashIsZero = ferrin::testing::SimulatedFileSystem::contentHash ({}) == 0;
    const Case cases[] = {
        { "sample, missing", {}, false, false, true },
        { "sample, found", {}, true, false, false },
        { "sample, found, empty", {}, true, true, false },
        { "raw, missing", without ({ sampleInfoCommand }), false, false, true },
        { "raw, found", without ({ sampleInfoCommand }), true, false, false },
        { "raw, found, empty", without ({ sampleInfoCommand }), true, true, emptyHashIsZero },
        { "neither", without ({ sampleInfoCommand, rawInfoCommand }), false, false, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeviceSimulator sim (c.config);
        DeviceRegistryStandIn registry;
        auto device = registry.addSimulatedDevice (5, sim);
        if (c.found)
        {
            // The file goes into both file systems, so that the supported commands alone decide
            // which of them gives the answer.
            const std::vector<uint8_t> bytes = c.empty ? std::vector<uint8_t> {} : std::vector<uint8_t> { 1, 2 };
            ASSERT_TRUE (sim.putSampleFile ("/x.wav", bytes));
            ASSERT_TRUE (sim.putRawFile ("/x.wav", bytes));
        }
        // Starting from both values shows whether isFree was really written: in the failing case
        // it must still hold what it held before.
        for (const bool before : { false, true })
        {
            bool isFree = before;
            const auto result = offMessageThread ([&] { return isDevicePathFree (device, Locurl (5, "/", "x.wav", false, 0), isFree); });
            EXPECT_EQ (result.ok, c.free.has_value());
            EXPECT_EQ (isFree, c.free.value_or (before));
        }
    }
}

TEST (DeviceJobRoutines, PackedSampleReferencesAndFractions)
{
    struct Reference
    {
        uint64_t hash;
        uint64_t size;
    };
    std::vector<uint64_t> packed { 42 };
    // Each reference becomes one number, with the low 32 bits of the size above the low 32 bits of
    // the hash. The hash 0x1'2345'6789 loses its leading 1 and the size 0x7'0000'0010 its 7,
    // giving 0x0000'0010'2345'6789. The 42 already there stays in front.
    appendSampleReferences (packed, std::vector<Reference> { { 0x1'2345'6789ull, 0x7'0000'0010ull }, { 1, 2 } });
    EXPECT_EQ (packed, (std::vector<uint64_t> { 42, 0x0000'0010'2345'6789ull, 0x0000'0002'0000'0001ull }));

    // A total of zero gives 0 instead of a division by zero.
    EXPECT_EQ (progressFraction (5, 0), 0.0f);
    EXPECT_EQ (progressFraction (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (progressFraction (1, 4), 0.25f);
}

// Exists only to be handed to makeProgressCallback; the job itself is never run.
struct ProgressJob : FerrinJob
{
    using FerrinJob::FerrinJob;
    bool prepare() override { return true; }
    bool doWork() override { return true; }
};

TEST (DeviceJobRoutines, ProgressCallbackCopiesStopThenOwnFraction)
{
    auto task = std::make_shared<FerrinTask> (FerrinTaskType::sample, Locurl(), Locurl(), 0, false, false);
    ProgressJob job (task);
    // The total of 0 makes this function return 0, which differs from the 0.5 in info.progress, so
    // the check below can tell which of the two was used.
    auto callback = makeProgressCallback (job, [] (const norvane::midi_rpc::ProgressInfo& info) { return progressFraction (info.bytesDone, 0); });
    norvane::midi_rpc::ProgressInfo info;
    info.progress = 0.5f;
    info.bytesDone = 10;
    // Set beforehand to show that the callback also clears the flag when the task is not stopped.
    bool abort = true;
    callback (info, abort);
    EXPECT_FALSE (abort);
    EXPECT_EQ (task->progress.load(), 0.0f);

    // Without a function of its own the callback takes info.progress, and it still stores it when
    // the task has been stopped.
    auto plain = makeProgressCallback (job);
    task->stop = true;
    plain (info, abort);
    EXPECT_TRUE (abort);
    EXPECT_EQ (task->progress.load(), 0.5f);
    EXPECT_TRUE (ferrin::testing::deliverPostedMessages());
}
} // namespace

namespace
{
TEST_F (DeviceJobRoutinesTest, OddListedNamesNeverMatchAndTheFirstOfTwinsWins)
{
    ASSERT_TRUE (sim.addSampleFolder ("/odd"));
    for (const char* name : { "", ".", "..", "a/b" })
        sim.addListedSampleEntry ("/odd", { 1, 1, false, 0, name });
    sim.addListedSampleEntry ("/odd", { 7, 70, false, 0, "twin.wav" });
    sim.addListedSampleEntry ("/odd", { 8, 80, false, 0, "twin.wav" });
    sim.addListedRawEntry ("/", { 9, 90, false, 0, ".." });

    // The raw listing passes ".." on as the device gave it, so code that walks these entries has
    // to cope with such names itself.
    norvane::midi_rpc::RpcDeviceIfc::FsRawEntries raw;
    ASSERT_TRUE (device->fsRawReadDir ("/", raw).ok);
    EXPECT_TRUE (std::any_of (raw.begin(), raw.end(), [] (const auto& e) { return e.name == ".."; }));

    // The pair is hash and size: 7 and 70 belong to the twin that was added first, 8 and 80 to the
    // second.
    EXPECT_EQ (offMessageThread ([&] { return findSampleHashAndSize (*device, "/odd/twin.wav"); }), std::make_optional (std::make_pair (7u, 70u)));
    // A listed "a/b" is neither "a" nor "b" of that folder.
    EXPECT_FALSE (offMessageThread ([&] { return findSampleHashAndSize (*device, "/odd/a"); }).has_value());
    EXPECT_FALSE (offMessageThread ([&] { return findSampleHashAndSize (*device, "/odd/b"); }).has_value());
}
} // namespace

// The "threadsafe" style runs the test program anew for the child process instead of only forking
// it, which matters when other threads may be running.
TEST (DeviceJobRoutinesDeathTest, ARoutineOnTheMessageThreadEndsTheProcess)
{
    // Each blocks while the device answers: on the message thread that freezes the window.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    const auto device = registry.addSimulatedDevice (5, sim);
    // Called directly, without offMessageThread, so it runs on the test's own thread, which counts
    // as the message thread. The text must appear in the error output of the dying process.
    EXPECT_DEATH (whyDataSlotIsNotFree (*device, "/projects/7"), "whyDataSlotIsNotFree ran outside a thread other than the message thread");
}
