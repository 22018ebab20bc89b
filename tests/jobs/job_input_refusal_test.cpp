// Inputs a job must refuse before it opens them: a FIFO (whose open or read waits for a writer that
// never comes, holding up the job's cancel and the application's shutdown with it) and files larger
// than the job can take (a sparse 4 GiB file among them).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "jobs/computer_to_machine_sysex_job.h"
#include "jobs/ferrin_manager.h"
#include "jobs/job_factory.h"
#include "jobs/job_input_file.h"
#include "scratch_folder.h"
#include "testing/device_registry_stand_in.h"
#include "testing/job_runner.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/worker_timings.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::JobRunner;

namespace
{
constexpr int inputSampleDevice = 5;
constexpr int inputRawDevice = 6;
// Far longer than any of these jobs takes when it refuses its input at once.
constexpr int inputStuckAfterMs = 10000;

juce::File makeFifo (const juce::File& file)
{
    EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    return file;
}

juce::File makeSparse (const juce::File& file, int64_t size)
{
    file.create();
    EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), size), 0);
    return file;
}

// A writer that opens the FIFO and closes it at once gives a reader stuck on it an end of file: the
// way out for a job that waits on it (the fault these tests catch), so that a failing test ends.
void releaseFifoReader (const juce::File& fifo)
{
    const int descriptor = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (descriptor >= 0)
        ::close (descriptor);
}

// Runs the job to its end; false when it had to be released from the FIFO first.
bool endsWithoutWaitingOn (JobRunner& runner, juce::ThreadPoolJob& job, const juce::File& fifo)
{
    runner.start (job);
    if (runner.waitForEnd (job, inputStuckAfterMs))
        return true;
    while (! runner.waitForEnd (job, 200))
        releaseFifoReader (fifo);
    return false;
}

// Every command but those of the sample file system.
std::vector<uint8_t> rawOnlyDeviceCommands()
{
    auto ids = ferrin::testing::SimulatorConfig::everyCommandTheSystemSends();
    std::erase_if (ids, [] (uint8_t id) { return id == 0x10 || id == 0x40 || id == 0x41; });
    return ids;
}

struct JobInputRefusalTest : ::testing::Test
{
    JobInputRefusalTest()
    {
        sim.addSampleFolder ("/samples");
        sim.addDataFolder ("/samples");
        sim.setSlot ("/samples", 1, {});
        rawSim.setSupportedCommands (rawOnlyDeviceCommands());
        rawSim.addRawFolder ("/presets");
        registry.addSimulatedDevice (inputSampleDevice, sim, ferrin::testing::answeredCalls);
        registry.addSimulatedDevice (inputRawDevice, rawSim, ferrin::testing::answeredCalls);
    }

    ScratchFolder scratch;
    ferrin::testing::ScopedLogCapture log;
    DeviceSimulator sim;
    DeviceSimulator rawSim;
    DeviceRegistryStandIn registry;
};
} // namespace

TEST (JobInputFile, OnlyRegularFilesWithinTheCapAreRead)
{
    ScratchFolder scratch;
    const auto regular = scratch / "a.bin";
    ASSERT_TRUE (regular.replaceWithText ("12345"));
    const auto empty = scratch / "empty.bin";
    ASSERT_TRUE (empty.create());
    const auto fifo = makeFifo (scratch / "fifo.bin");
    const auto sparse = makeSparse (scratch / "sparse.bin", int64_t (1) << 32);
    // Three read steps and a bit, so that the buffer must not grow past the file.
    const auto large = scratch / "large.bin";
    ASSERT_TRUE (large.replaceWithText (juce::String::repeatedString ("x", (3 << 20) + 5)));
    const auto link = scratch / "link.bin";
    ASSERT_EQ (::symlink (regular.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    const struct
    {
        juce::File file;
        int64_t cap;
        const char* refusal; // empty: read
        size_t size;
    } cases[] = {
        { regular, 5, "", 5 },
        { large, int64_t (128) << 20, "", (3u << 20) + 5 },
        { link, 5, "", 5 },
        { empty, 5, "", 0 },
        { regular, 4, " holds 5 bytes, more than the 4 allowed", 0 },
        { sparse, int64_t (128) << 20, " holds 4294967296 bytes, more than the 134217728 allowed", 0 },
        { fifo, 5, " is not a regular file", 0 },
        { scratch.folder, 5, " is not a regular file", 0 },
        { scratch / "missing.bin", 5, " does not exist", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto expected = juce::String (c.refusal).isEmpty() ? juce::String() : "The file " + c.file.getFullPathName() + c.refusal;
        EXPECT_EQ (whyInputFileIsRefused (c.file, c.cap), expected);
        std::vector<uint8_t> bytes { 9 };
        const auto read = readInputFile (c.file, c.cap, bytes);
        EXPECT_EQ (read.getErrorMessage(), expected);
        EXPECT_EQ (bytes.size(), c.size);
        EXPECT_LE (bytes.capacity(), c.size + 1); // never a copy of the file grown to twice its size
    }

    // A stop asked for before the first step reads nothing.
    std::vector<uint8_t> bytes;
    const auto stopped = readInputFile (regular, 5, bytes, [] { return true; });
    EXPECT_TRUE (stopped.failed());
    EXPECT_TRUE (bytes.empty());
}

TEST_F (JobInputRefusalTest, EveryJobThatReadsAComputerFileRefusesAFifoAtOnce)
{
    const struct
    {
        const char* name;
        int kind;
        Locurl destination;
        const char* message; // the start of the task's message
    } cases[] = {
        { "sample.wav", FerrinTaskType::copy, Locurl (inputSampleDevice, "/samples", "sample.wav", true, 0), "The file " },
        { "sound.ptpst", FerrinTaskType::copy, Locurl (inputRawDevice, "/presets", "sound.ptpst", true, 0), "The file " },
        { "slot.wav", FerrinTaskType::sample, Locurl (inputSampleDevice, "/samples/1", "", true, 0), "The file " },
        { "song.oyprj", FerrinTaskType::backup, Locurl (inputSampleDevice, "/projects/1", "", true, 0), "Could not read the archive: The file " },
        { "os.syx", FerrinTaskType::sysex, Locurl (inputSampleDevice, "/", ".", false, 0), "The file " },
        { "image.syx", FerrinTaskType::osUpgrade, Locurl (inputSampleDevice, "/", ".", false, 0), "The file " },
        { "image.zip", FerrinTaskType::osUpgrade, Locurl (inputSampleDevice, "/", ".", false, 0), "The file " },
        { "copy.wav", FerrinTaskType::copy, Locurl::fromFile (scratch / "copied.wav"), "The file " },
        { "split.wav", FerrinTaskType::splitChannels, Locurl(), "The file " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fifo = makeFifo (scratch / c.name);
        auto task = std::make_shared<FerrinTask> (c.kind, Locurl::fromFile (fifo), c.destination, 0, false, false);
        auto job = createJob (task->type, task, registry);
        ASSERT_NE (job, nullptr);
        JobRunner runner;
        EXPECT_TRUE (endsWithoutWaitingOn (runner, *job, fifo));
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
        EXPECT_TRUE (task->getMessage().startsWith (c.message)) << task->getMessage();
        EXPECT_TRUE (log.sink().anyContaining (fifo.getFullPathName().toStdString() + " is not a regular file")
                     || task->getMessage().contains ("is not a regular file"))
            << task->getMessage();
    }
    EXPECT_EQ (sim.requestCount (0x40), 0);
    EXPECT_EQ (sim.requestCount (0x57), 0);
    EXPECT_EQ (sim.requestCount (0x50), 0);
    EXPECT_EQ (rawSim.requestCount (0x43), 0);
    EXPECT_EQ (sim.rawMidiCount(), 0u);
}

TEST_F (JobInputRefusalTest, QueueingAFifoNamedLikeAudioDoesNotBlockTheCaller)
{
    // The manager measures a queued audio file by opening it, on the message thread.
    const auto fifo = makeFifo (scratch / "queued.wav");
    FerrinManager manager (registry, false);
    std::atomic<bool> queued { false };
    std::thread caller ([&] {
        manager.addJob (FerrinTaskType::copy, Locurl::fromFile (fifo), Locurl (inputSampleDevice, "/samples", "queued.wav", true, 0), false);
        queued = true;
    });
    const auto stuck = ! ferrin::testing::waitUntil ([&] { return queued.load(); }, inputStuckAfterMs);
    while (! queued)
    {
        releaseFifoReader (fifo);
        ferrin::testing::waitUntil ([&] { return queued.load(); }, 200);
    }
    caller.join();
    EXPECT_FALSE (stuck);
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return manager.getTasks().size() == 1; }));
    // The job refuses the FIFO too; where it would not, it is released as often as it opens it.
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] {
        releaseFifoReader (fifo);
        return manager.getTasks()[0]->status.load() == FerrinTaskStatus::failed;
    }));
    EXPECT_TRUE (manager.getTasks()[0]->getMessage().endsWith (" is not a regular file")) << manager.getTasks()[0]->getMessage();
}

TEST_F (JobInputRefusalTest, TheSysexJobRefusesAFileLargerThanItsCapWithoutReadingIt)
{
    // A file one byte over the cap, and a sparse 4 GiB file that was once read for half a minute
    // into gigabytes of memory. The first row comes first: it fails quickly where the cap is missing.
    const int64_t sizes[] = { ComputerToMachineSysexFerrinJob::maxFileBytes + 1, int64_t (4) << 30 };
    for (const auto size : sizes)
    {
        SCOPED_TRACE (size);
        const auto file = makeSparse (scratch / ("big" + juce::String (size) + ".syx"), size);
        auto task = std::make_shared<FerrinTask> (FerrinTaskType::sysex, Locurl::fromFile (file), Locurl (inputSampleDevice, "/", ".", false, 0), 0,
                                                  false, false);
        ComputerToMachineSysexFerrinJob job (task, registry);
        JobRunner runner;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE (runner.run (job));
        std::cout << "[ figure   ] a " << size << " byte SysEx file was refused after "
                  << std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count() << " ms" << std::endl;
        ASSERT_EQ (task->getMessage(), "The file " + file.getFullPathName() + " holds " + juce::String (size) + " bytes, more than the " + juce::String (ComputerToMachineSysexFerrinJob::maxFileBytes) + " allowed");
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
        EXPECT_EQ (sim.rawMidiCount(), 0u);
    }
}
