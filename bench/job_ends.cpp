// How soon a job ends, and the most memory the process holds meanwhile, where its input or its
// device could hold it up:
// - a SysEx job given a FIFO named ".syx", and one given a sparse 4 GiB ".syx": both are refused
//   before anything is opened or read;
// - a 20 MiB upload (a sample file, and a backup restored into a slot) cancelled after 5 MiB, on a
//   device at USB-MIDI pace (1 MB/s each way) that keeps what an unfinished upload wrote: the job
//   ends once the chunk in flight and the clean-up (close, look, remove) have been answered.
// Peak memory is the process's high-water mark since the step began (Linux VmHWM, reset through
// /proc/self/clear_refs); "rss_before_MiB" is where it started.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>

#include "jobs/backup_container.h"
#include "jobs/computer_to_machine_sysex_job.h"
#include "jobs/device_payload.h"
#include "jobs/ferrin_manager.h"
#include "jobs/job_factory.h"
#include "testing/audio_fixtures.h"
#include "testing/device_registry_stand_in.h"
#include "testing/job_runner.h"
#include "testing/message_pump.h"

namespace
{
constexpr int benchDevice = 5;
constexpr size_t uploadBytes = size_t (20) << 20;
constexpr size_t cancelAfterBytes = size_t (5) << 20;

double statusMiB (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stod (line.substr (std::string (key).size())) / 1024.0;
    return 0.0;
}

void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

struct MemoryCounters
{
    MemoryCounters() : before (statusMiB ("VmRSS:")) { resetPeakMemory(); }
    void report (benchmark::State& state) const
    {
        state.counters["rss_before_MiB"] = before;
        state.counters["peak_MiB"] = statusMiB ("VmHWM:");
    }
    double before;
};

juce::File benchFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrin-bench-job-ends", {}, false);
    folder.createDirectory();
    return folder;
}

void runSysexJob (benchmark::State& state, const std::function<juce::File (const juce::File& folder)>& makeInput)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = benchFolder();
    const auto input = makeInput (folder);
    ferrin::testing::DeviceSimulator sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    registry.addSimulatedDevice (benchDevice, sim, {});
    for (auto _ : state)
    {
        const MemoryCounters memory;
        auto task = std::make_shared<FerrinTask> (FerrinTaskType::sysex, Locurl::fromFile (input), Locurl (benchDevice, "/", ".", false, 0), 0, false, false);
        ComputerToMachineSysexFerrinJob job (task, registry);
        ferrin::testing::JobRunner runner;
        const auto start = std::chrono::steady_clock::now();
        if (! runner.run (job, 120000))
            state.SkipWithError ("the job did not end");
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        memory.report (state);
        state.SetLabel (task->getMessage().toStdString());
    }
    folder.deleteRecursively();
}

void BM_SysexJobOnAFifo (benchmark::State& state)
{
    runSysexJob (state, [] (const juce::File& folder) {
        const auto fifo = folder.getChildFile ("os.syx");
        ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);
        return fifo;
    });
}

void BM_SysexJobOnASparse4GiBFile (benchmark::State& state)
{
    runSysexJob (state, [] (const juce::File& folder) {
        const auto file = folder.getChildFile ("os.syx");
        file.create();
        [[maybe_unused]] const auto truncated = ::truncate (file.getFullPathName().toRawUTF8(), int64_t (4) << 30);
        return file;
    });
}

std::string asText (const std::vector<uint8_t>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

// A restore's archive of a manifest and one payload of about `size` bytes, stored.
juce::File writeBackupArchive (const juce::File& file, size_t size)
{
    std::vector<uint8_t> data (size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t> (i * 31 + (i >> 9));
    norvane::cloud::model::Container container;
    container.FormatVersion = "1.0";
    container.ProductType = { 20 };
    container.FileType = "Project";
    container.Payload = "Song";
    juce::ZipFile::Builder builder;
    const auto manifest = norvane::cloud::model::containerToJson (container);
    const auto payload = asText (buildDevicePayload (data));
    builder.addEntry (new juce::MemoryInputStream (manifest.data(), manifest.size(), true), 0, "manifest.json", {});
    builder.addEntry (new juce::MemoryInputStream (payload.data(), payload.size(), true), 0, "Song", {});
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    builder.writeToStream (out, nullptr);
    return file;
}

// Uploads 20 MiB through the job manager, cancels once 5 MiB have gone, and times the cancel.
void cancelledUpload (benchmark::State& state, bool restore)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = benchFolder();
    const auto source = restore ? writeBackupArchive (folder.getChildFile ("Song.coprj"), uploadBytes) : folder.getChildFile ("long.wav");
    if (! restore)
    {
        // 16-bit mono at 48000 Hz: 20 MiB on the device.
        const auto frames = static_cast<int> (uploadBytes / 2);
        ferrin::testing::writeWavFile (source, ferrin::testing::makeAudio (1, frames, [] (int, int f) { return 0.25f * std::sin (0.001f * static_cast<float> (f)); }), 48000.0, 16);
    }

    for (auto _ : state)
    {
        ferrin::testing::SimulatorConfig config;
        config.keepPartialUploads = true;
        config.linkBytesPerSecond = 1.0e6;
        config.storageCapacity = 1ull << 30;
        ferrin::testing::DeviceSimulator sim (config);
        sim.addSampleFolder ("/samples");
        ferrin::testing::DeviceRegistryStandIn registry;
        registry.addSimulatedDevice (benchDevice, sim, {});
        std::atomic<size_t> sent { 0 };
        const uint8_t writeCommand = restore ? 0x58 : 0x46;
        sim.setRequestObserver ([&] (uint8_t id, const std::vector<uint8_t>& bytes) {
            if (id == writeCommand)
                sent += bytes.size();
        });

        const MemoryCounters memory;
        FerrinManager manager (registry, false);
        if (restore)
            manager.addJob (FerrinTaskType::backup, Locurl::fromFile (source), Locurl (benchDevice, "/projects/1", "", true, 0), false);
        else
            manager.addJob (FerrinTaskType::copy, Locurl::fromFile (source), Locurl (benchDevice, "/samples", "long.wav", true, 0), false);
        if (! ferrin::testing::pumpUntil ([&] { return sent.load() >= cancelAfterBytes; }, 600000))
            state.SkipWithError ("the upload did not get going");

        const auto task = manager.getTasks().front();
        const auto start = std::chrono::steady_clock::now();
        manager.removeTask (0);
        if (! ferrin::testing::pumpUntil ([&] { return task->status.load() == FerrinTaskStatus::failed; }, 600000))
            state.SkipWithError ("the job did not end");
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        memory.report (state);

        const auto left = restore ? (sim.slot ("/projects/1") && sim.slot ("/projects/1")->inUse ? sim.slot ("/projects/1")->content.size() : 0)
                                  : (sim.sampleFile ("/samples/long") ? sim.sampleFile ("/samples/long")->size() : 0);
        state.counters["left_on_device_bytes"] = static_cast<double> (left);
        state.SetLabel (task->getMessage().toStdString());
        sim.setRequestObserver ({});
    }
    folder.deleteRecursively();
}

void BM_CancelDuringA20MiBSampleUpload (benchmark::State& state) { cancelledUpload (state, false); }
void BM_CancelDuringA20MiBRestore (benchmark::State& state) { cancelledUpload (state, true); }
} // namespace

BENCHMARK (BM_SysexJobOnAFifo)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SysexJobOnASparse4GiBFile)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CancelDuringA20MiBSampleUpload)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CancelDuringA20MiBRestore)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);
