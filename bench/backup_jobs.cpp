// Backup and restore of a project (an 8 MiB payload and eight samples of 1 MiB) through the job
// manager, beside the same device calls made directly (for a backup: the slot's listing and
// metadata, each sample found by its hash and size, read and its folder listed to check it, then
// the payload; for a restore: the writes), over the direct front end and over virtual MIDI ports:
// each iteration runs the job and the direct calls, taking turns at going first, so that both
// sides see the same machine. Run under a display (xvfb-run): the restore
// answers its dialog. The counter "of_direct" of a job is its rate as a fraction of the direct
// calls' rate; the iteration time is the job's. "archiveWriting" is the archive alone. The paced
// case runs over a link paced like USB-MIDI at full speed, where the job should keep the link's
// pace (of_direct near 1); the unpaced ones show the job's own cost. Pin to two cores (taskset -c
// 0,1) to see what a laptop or CI sees.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "device_api/device_sample_format.h"
#include "device_api/rpc_device.h"
#include "device_api/sample_wav_file.h"
#include "device_link/virtual_midi_ports.h"
#include "jobs/device_payload.h"
#include "jobs/ferrin_manager.h"
#include "jobs/import_apply_to_all.h"
#include "jobs/manifest_archive.h"
#include "support/application_message_loop.h"
#include "testing/device_registry_stand_in.h"
#include "testing/device_simulator/simulated_file_system.h"
#include "testing/import_dialog_driver.h"
#include "testing/message_pump.h"
#include "testing/worker_timings.h"

using namespace norvane::midi_rpc;

namespace
{
constexpr size_t payloadBytes = 8u << 20;
constexpr int sampleCount = 8;
constexpr int sampleFrames = ((1 << 20) - deviceSampleHeaderSize) / 4; // stereo, 16 bits: 1 MiB with the header
constexpr double contentBytes = static_cast<double> (payloadBytes + sampleCount * (1u << 20));
// USB-MIDI at full speed, each way, as bench_transfers paces it.
constexpr double usbMidiBytesPerSecond = 1.0e6;

struct Stack
{
    // A link rate of 0 delivers at once; the paced runs give USB-MIDI's full-speed rate. The
    // project has `samples` stereo samples of `frames` frames each.
    explicit Stack (bool midi, double linkBytesPerSecond = 0.0, int samples = sampleCount, int frames = sampleFrames)
    {
        ferrin::testing::SimulatorConfig config;
        config.linkBytesPerSecond = linkBytesPerSecond;
        // The simulator's log of requests would hold a large sample's data a second time.
        config.requestLogBytes = 1u << 20;
        config.storageCapacity = 1ull << 30;
        config.projectSlots = 4;
        sim = std::make_unique<ferrin::testing::DeviceSimulator> (config);
        std::string json = R"({"sample_references": [)";
        for (int i = 0; i < samples; ++i)
        {
            std::vector<int16_t> values (static_cast<size_t> (frames) * 2);
            for (size_t v = 0; v < values.size(); ++v)
                values[v] = static_cast<int16_t> ((static_cast<int> (v) * (31 + i)) % 65536 - 32768);
            std::vector<uint8_t> bytes;
            if (! encodeAudioBufferForDevice (values, bytes, true, frames, 48000, 1, 0, frames - 1).ok)
                throw std::runtime_error ("the bench sample could not be encoded");
            const auto path = "/samples/bench/s" + std::to_string (i);
            sim->putSampleFile (path, bytes);
            samplePaths.push_back (path);
            sampleKeys.emplace_back (ferrin::testing::SimulatedFileSystem::contentHash (bytes), static_cast<uint32_t> (bytes.size()));
            json += (i == 0 ? "" : ",") + std::string (R"({"hash": )") + std::to_string (ferrin::testing::SimulatedFileSystem::contentHash (bytes))
                + R"(, "size": )" + std::to_string (bytes.size()) + "}";
        }
        json += "]}";
        std::vector<uint8_t> data (payloadBytes - payloadHeaderSize - payloadTrailerSize);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t> (i * 131 + (i >> 12));
        payload = buildDevicePayload (data);
        sim->setSlot ("/projects", 1, { "Bench", payload, readWrite, true, std::vector<uint8_t> (json.begin(), json.end()) });
        sim->setSlot ("/projects", 2, { "", {}, readWrite, false });

        device = midi ? registry.addSimulatedMidiDevice (5, *sim, *backend, ferrin::testing::answeredCalls)
                      : registry.addSimulatedDevice (5, *sim, ferrin::testing::answeredCalls);
        folder.createDirectory();
    }

    ~Stack()
    {
        manager.reset();
        registry.remove (5);
        device.reset();
        folder.deleteRecursively (false);
    }

    std::shared_ptr<FerrinTask> runTask (int kind, Locurl source, Locurl destination, bool answerDialog)
    {
        manager->addJob (kind, std::move (source), std::move (destination), false);
        ferrin::testing::pumpUntil ([&] { return ! manager->getTasks().empty(); });
        auto task = manager->getTasks().back();
        if (answerDialog)
            if (auto* dialog = ferrin::testing::waitForImportDialog())
                dialog->accept (dialog->getSelectedSamples());
        ferrin::bench::runApplicationLoopUntil ([&] { return task->status.load() >= FerrinTaskStatus::done; }, 600000);
        manager->clearFinished();
        return task;
    }

    void clearRestoreTarget()
    {
        sim->setSlot ("/projects", 2, { "", {}, readWrite, false });
        for (const auto& path : samplePaths)
            if (sim->sampleFile (path) && ! device->fsDeleteFile (path).ok)
                throw std::runtime_error ("a sample to restore could not be deleted first");
    }

    static constexpr uint16_t readWrite = ferrin::testing::SimulatedSlot::readable | ferrin::testing::SimulatedSlot::writable;
    std::shared_ptr<VirtualMidiPortBackend> backend = std::make_shared<VirtualMidiPortBackend>();
    ScopedMidiPortBackend installed { backend };
    std::unique_ptr<ferrin::testing::DeviceSimulator> sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    ferrin::testing::DeviceRegistryStandIn::DevicePtr device;
    std::unique_ptr<FerrinManager> manager = std::make_unique<FerrinManager> (registry, false);
    std::vector<std::string> samplePaths;
    std::vector<std::pair<uint32_t, uint32_t>> sampleKeys; // hash and size
    std::vector<uint8_t> payload;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrin-bench-backup", {}, false);
};

double elapsedSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// CPU seconds of the whole process (every thread) so far.
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Runs a job and the direct calls it stands beside in every iteration, after an untimed run of
// each, taking turns at going first; the iteration's time is the job's. "of_direct" is the job's
// rate as a fraction of the direct calls' rate (direct time over job time); "cpu_job" and
// "cpu_direct" are the process's CPU seconds (all threads) per run of each side.
template <typename Job, typename Direct>
void besideDirectCalls (benchmark::State& state, Job&& job, Direct&& direct)
{
    // One untimed run of each side first: the first on a new stack costs more, and would be
    // counted against whichever side went first.
    job();
    direct();
    double jobSeconds = 0.0, directSeconds = 0.0, jobCpu = 0.0, directCpu = 0.0;
    const auto measure = [] (auto&& side, double& seconds, double& cpu) {
        const auto cpuBefore = processCpuSeconds();
        const auto time = side();
        cpu += processCpuSeconds() - cpuBefore;
        seconds += time;
        return time;
    };
    int round = 0;
    for (auto _ : state)
    {
        double jobTime = 0.0;
        if (round++ % 2 == 0)
        {
            jobTime = measure (job, jobSeconds, jobCpu);
            measure (direct, directSeconds, directCpu);
        }
        else
        {
            measure (direct, directSeconds, directCpu);
            jobTime = measure (job, jobSeconds, jobCpu);
        }
        state.SetIterationTime (jobTime);
    }
    const auto runs = static_cast<double> (state.iterations());
    state.SetBytesProcessed (static_cast<int64_t> (runs * contentBytes));
    state.counters["s_job"] = jobSeconds / runs;
    state.counters["s_direct"] = directSeconds / runs;
    state.counters["cpu_job"] = jobCpu / runs;
    state.counters["cpu_direct"] = directCpu / runs;
    state.counters["of_direct"] = directSeconds / jobSeconds;
}

// The device calls a backup makes, in its order.
double timeDirectCalls (benchmark::State& state, Stack& stack)
{
    const auto fail = [&] (const char* what) { state.SkipWithError (what); };
    const auto start = std::chrono::steady_clock::now();
    norvane::MidiRpcDataListResponse::Data listing;
    for (int i = 0; i < 2; ++i) // the slot's name, then its size
        if (! stack.device->dataList ("/projects", 1, 2, listing).ok)
            fail ("dataList failed");
    std::vector<uint8_t> metadata;
    if (! stack.device->readDataFile ("/projects/1/.metadata", metadata, 0, true, {}).ok)
        fail ("the metadata read failed");
    for (const auto& [hash, size] : stack.sampleKeys)
    {
        norvane::MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data found;
        if (! stack.device->fsGetFileInfoFromHashAndSize (hash, size, found).ok || found.ok == 0)
            fail ("fsGetFileInfoFromHashAndSize failed");
        std::vector<int16_t> samples;
        bool stereo = false;
        int frames = 0, rate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
        if (! stack.device->readSampleAudio (found.path, samples, stereo, frames, rate, loopType, loopStart, loopEnd, {}).ok)
            fail ("readSampleAudio failed");
        RpcDeviceIfc::FsEntries entries;
        if (! stack.device->fsReadDir ("/samples/bench", entries).ok)
            fail ("fsReadDir failed");
    }
    std::vector<uint8_t> bytes;
    if (! stack.device->readDataFile ("/projects/1", bytes, static_cast<int> (payloadBytes), true, {}).ok)
        fail ("readDataFile failed");
    return elapsedSince (start);
}

double timeBackupJob (benchmark::State& state, Stack& stack)
{
    const auto start = std::chrono::steady_clock::now();
    const auto task = stack.runTask (FerrinTaskType::backup, Locurl (5, "/projects/1", "", true, 0), Locurl::fromFile (stack.folder), false);
    const auto seconds = elapsedSince (start);
    if (task->status.load() != FerrinTaskStatus::done)
        state.SkipWithError (task->getMessage().toRawUTF8());
    stack.folder.getChildFile ("Bench.oyprj").deleteFile();
    return seconds;
}

void backupJob (benchmark::State& state, bool midi, double linkBytesPerSecond)
{
    Stack stack (midi, linkBytesPerSecond);
    besideDirectCalls (
        state, [&] { return timeBackupJob (state, stack); }, [&] { return timeDirectCalls (state, stack); });
}

// The WAV files a backup of the bench project holds, written once.
std::vector<juce::File> benchWavFiles (Stack& stack)
{
    std::vector<juce::File> files;
    for (const auto& path : stack.samplePaths)
    {
        std::vector<int16_t> samples;
        bool stereo = false;
        int frames = 0, rate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
        if (! stack.device->readSampleAudio (path, samples, stereo, frames, rate, loopType, loopStart, loopEnd, {}).ok)
            throw std::runtime_error ("a bench sample could not be read");
        auto file = stack.folder.getChildFile (juce::String (path).fromLastOccurrenceOf ("/", false, false) + ".wav");
        if (! writeSampleToTempWavFile (file, samples, stereo, loopType, loopStart, loopEnd, rate).ok)
            throw std::runtime_error ("a bench sample could not be written");
        files.push_back (file);
    }
    return files;
}

// Where a backup's time goes beside the transfers: the archive of the same content, deflated.
void archiveWriting (benchmark::State& state)
{
    Stack stack (false);
    const auto wavs = benchWavFiles (stack);
    const auto payloadFile = stack.folder.getChildFile ("Bench");
    payloadFile.replaceWithData (stack.payload.data(), stack.payload.size());
    double seconds = 0.0;
    for (auto _ : state)
    {
        // Copies, which the entries' owners delete as the backup job's do.
        ArchiveEntries entries;
        for (const auto& wav : wavs)
        {
            const auto copy = stack.folder.getChildFile ("copy-" + wav.getFileName());
            wav.copyFileTo (copy);
            entries.emplace_back ("Samples/" + wav.getFileName(), std::make_unique<TempFile> (copy));
        }
        const auto payloadCopy = stack.folder.getChildFile ("copy-Bench");
        payloadFile.copyFileTo (payloadCopy);
        entries.emplace_back ("Bench", std::make_unique<TempFile> (payloadCopy));
        const auto archive = stack.folder.getChildFile ("archive.zip");
        const auto start = std::chrono::steady_clock::now();
        if (! writeManifestArchive (archive.getFullPathName().toStdString(), {}, entries, nullptr))
            state.SkipWithError ("writeManifestArchive failed");
        seconds += elapsedSince (start);
        archive.deleteFile();
    }
    state.SetBytesProcessed (static_cast<int64_t> (static_cast<double> (state.iterations()) * contentBytes));
    state.counters["s_archive"] = seconds / static_cast<double> (state.iterations());
}

// The device writes a restore makes: every sample, then the payload.
double timeDirectWrites (benchmark::State& state, Stack& stack, const std::vector<juce::File>& wavs)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    stack.clearRestoreTarget();
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < wavs.size(); ++i)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wavs[i]));
        juce::AudioFormatReaderSource source (reader.get(), false);
        if (! stack.device->writeAudioFile (stack.samplePaths[i], &source, {}).ok)
            state.SkipWithError ("writeAudioFile failed");
    }
    if (! stack.device->writeDataFile ("/projects/2", stack.payload, {}).ok)
        state.SkipWithError ("writeDataFile failed");
    return elapsedSince (start);
}

double timeRestoreJob (benchmark::State& state, Stack& stack, const juce::File& archive)
{
    stack.clearRestoreTarget();
    const auto start = std::chrono::steady_clock::now();
    const auto task = stack.runTask (FerrinTaskType::backup, Locurl::fromFile (archive), Locurl (5, "/projects/2", "", true, 0), true);
    const auto seconds = elapsedSince (start);
    if (task->status.load() != FerrinTaskStatus::done)
        state.SkipWithError (task->getMessage().toRawUTF8());
    return seconds;
}

// The process's resident memory, sampled every millisecond on a thread of its own while it lives:
// the peak above what the process held at the start.
class ResidentPeak
{
public:
    ResidentPeak() : start (resident()), sampler ([this] {
                         while (! done.load())
                         {
                             peak = std::max (peak.load(), resident());
                             std::this_thread::sleep_for (std::chrono::milliseconds (1));
                         }
                     })
    {
    }

    // Stops sampling; the peak's growth over the start, in bytes.
    int64_t finish()
    {
        done = true;
        sampler.join();
        return std::max<int64_t> (0, peak.load() - start);
    }

private:
    static int64_t resident()
    {
        long pages = 0, residentPages = 0;
        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld %ld", &pages, &residentPages) != 2)
                residentPages = 0;
            std::fclose (statm);
        }
        return static_cast<int64_t> (residentPages) * ::sysconf (_SC_PAGESIZE);
    }

    const int64_t start;
    std::atomic<int64_t> peak { 0 };
    std::atomic<bool> done { false };
    std::thread sampler;
};

// A restore of a project whose one sample is the largest the device takes (64 MiB of audio),
// beside the same sample written directly from a WAV file, each run once, on the direct front end:
// "peak_of_sample" is the resident memory a run adds at its peak, as a multiple of the sample's
// size. The simulator runs in the same process: where it keeps what it receives
// (`deviceKeepsContent`), its copy of the sample is part of both; where it drops it, the peaks are
// the sender's own.
void restoreLargestSample (benchmark::State& state, bool deviceKeepsContent)
{
    constexpr int largestFrames = static_cast<int> (maxDeviceSampleDataBytes / 4);
    Stack stack (false, 0.0, 1, largestFrames);
    importToSamplePaths = true;
    stack.runTask (FerrinTaskType::backup, Locurl (5, "/projects/1", "", true, 0), Locurl::fromFile (stack.folder), false);
    const auto archive = stack.folder.getChildFile ("Bench.oyprj");
    const auto wavs = benchWavFiles (stack);
    stack.sim->updateConfig ([deviceKeepsContent] (auto& config) { config.keepsWrittenFileContent = deviceKeepsContent; });
    const auto sampleBytes = static_cast<double> (maxDeviceSampleDataBytes);
    double jobPeak = 0.0, directPeak = 0.0;
    for (auto _ : state)
    {
        stack.clearRestoreTarget();
        {
            ResidentPeak peak;
            timeRestoreJob (state, stack, archive);
            jobPeak = std::max (jobPeak, static_cast<double> (peak.finish()));
        }
        stack.clearRestoreTarget();
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wavs.front()));
            juce::AudioFormatReaderSource source (reader.get(), false);
            ResidentPeak peak;
            if (! stack.device->writeAudioFile (stack.samplePaths.front(), &source, {}).ok)
                state.SkipWithError ("writeAudioFile failed");
            directPeak = std::max (directPeak, static_cast<double> (peak.finish()));
        }
    }
    state.counters["peak_of_sample"] = jobPeak / sampleBytes;
    state.counters["direct_peak_of_sample"] = directPeak / sampleBytes;
    state.counters["peak_MiB"] = jobPeak / 1048576.0;
    importToSamplePaths = false;
}

void restoreJob (benchmark::State& state, bool midi)
{
    Stack stack (midi);
    importToSamplePaths = true;
    stack.runTask (FerrinTaskType::backup, Locurl (5, "/projects/1", "", true, 0), Locurl::fromFile (stack.folder), false);
    const auto archive = stack.folder.getChildFile ("Bench.oyprj");
    const auto wavs = benchWavFiles (stack);
    besideDirectCalls (
        state, [&] { return timeRestoreJob (state, stack, archive); }, [&] { return timeDirectWrites (state, stack, wavs); });
    importToSamplePaths = false;
}
} // namespace

BENCHMARK_CAPTURE (backupJob, direct, false, 0.0)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (8);
BENCHMARK_CAPTURE (restoreJob, direct, false)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (8);
BENCHMARK_CAPTURE (backupJob, midi, true, 0.0)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (8);
// About 20 s a side: a few runs show whether the job keeps up with the link.
BENCHMARK_CAPTURE (backupJob, midi_paced, true, usbMidiBytesPerSecond)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (2);
BENCHMARK_CAPTURE (restoreJob, midi, true)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (8);
BENCHMARK_CAPTURE (restoreLargestSample, device_keeps, true)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK_CAPTURE (restoreLargestSample, device_drops, false)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (archiveWriting)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
