// 50 files of 1 MiB copied to the device and back through the job manager, beside the same device
// calls made directly (each upload's look for its destination folder among them), over the direct
// front end and over virtual MIDI ports. Each iteration runs both sides, taking turns at going
// first, so that both see the same machine; "ratio" is the jobs' time over the direct calls' (the
// iteration time is the jobs'). The jobs should cost little beyond the device calls they make. The
// jobs' side waits in a message loop like the application's, which delivers their progress.

#include <benchmark/benchmark.h>

#include <chrono>

#include "device_api/device_charset.h"
#include "device_api/sample_wav_file.h"
#include "device_link/virtual_midi_ports.h"
#include "jobs/device_job_routines.h"
#include "jobs/ferrin_manager.h"
#include "support/application_message_loop.h"
#include "testing/audio_fixtures.h"
#include "testing/device_registry_stand_in.h"

namespace
{
constexpr int fileCount = 50;
constexpr int framesPerFile = 512 * 1024; // 16-bit mono: 1 MiB of samples
constexpr int deviceIndex = 5;

struct Bench
{
    explicit Bench (bool overPorts)
    {
        ferrin::testing::SimulatorConfig config;
        config.storageCapacity = 1ull << 30;
        sim = std::make_unique<ferrin::testing::DeviceSimulator> (config);
        sim->addSampleFolder ("/samples");
        if (overPorts)
            registry.addSimulatedMidiDevice (deviceIndex, *sim, *backend, {});
        else
            registry.addSimulatedDevice (deviceIndex, *sim, {});

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrin-bench-copy", {}, false);
        folder.getChildFile ("out").createDirectory();
        const auto audio = ferrin::testing::makeAudio (1, framesPerFile, [] (int, int frame) { return 0.3f * std::sin (0.001f * static_cast<float> (frame)); });
        for (int i = 0; i < fileCount; ++i)
        {
            files.push_back (folder.getChildFile ("f" + juce::String (i) + ".wav"));
            ferrin::testing::writeWavFile (files.back(), audio, 48000.0, 16);
        }
    }

    ~Bench()
    {
        registry.remove (deviceIndex);
        folder.deleteRecursively();
    }

    void clearCopies()
    {
        auto device = registry.getDevice (deviceIndex).lock();
        for (const auto& file : files)
        {
            uint8_t ok = 0;
            // After a failed copy some are not there to delete.
            (void) device->fsDeleteFile ("/samples/" + file.getFileNameWithoutExtension().toStdString(), ok);
            folder.getChildFile ("out").getChildFile (file.getFileName()).deleteFile();
        }
    }

    bool throughManager()
    {
        FerrinManager manager (registry, false);
        for (const auto& file : files)
            manager.addJob (FerrinTaskType::copy, Locurl::fromFile (file), Locurl (deviceIndex, "/samples", file.getFileName(), true, 0), false);
        for (const auto& file : files)
            manager.addJob (FerrinTaskType::copy, Locurl (deviceIndex, "/samples", file.getFileNameWithoutExtension(), false, 0),
                            Locurl::fromFile (folder.getChildFile ("out").getChildFile (file.getFileNameWithoutExtension())), false);
        const auto allDone = [&] {
            if (manager.getTasks().size() != 2 * files.size())
                return false;
            for (const auto& task : manager.getTasks())
                if (task->status.load() < FerrinTaskStatus::done)
                    return false;
            return true;
        };
        if (! ferrin::bench::runApplicationLoopUntil (allDone, 600000))
            return false;
        for (const auto& task : manager.getTasks())
            if (task->status.load() != FerrinTaskStatus::done)
                return false;
        return true;
    }

    bool directly()
    {
        auto device = registry.getDevice (deviceIndex).lock();
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        for (const auto& file : files)
        {
            const auto path = toDeviceCharset ("/samples/" + file.getFileNameWithoutExtension());
            norvane::MidiRpcFsSampleGetFileInfoFromPathV1Response::Data info {};
            norvane::MidiRpcStorageSpaceResponse::Data space {};
            norvane::midi_rpc::RpcDeviceIfc::FsEntries root; // the look for the destination folder
            if (! device->fsGetFileInfoFromPath (path, info).ok || info.ok != 0
                || ! device->storageSpace (static_cast<norvane::MidiRpcStorageSpaceRequest::StorageTypeId> (1), space).ok
                || ! device->fsReadDir ("/", root).ok)
                return false;
            juce::AudioFormatReaderSource source (formats.createReaderFor (file), true);
            if (! device->writeAudioFile (path, &source, [] (const norvane::midi_rpc::ProgressInfo&, bool&) {}).ok)
                return false;
        }
        for (const auto& file : files)
        {
            const auto devicePath = "/samples/" + file.getFileNameWithoutExtension();
            const auto output = folder.getChildFile ("out").getChildFile (file.getFileName());
            std::vector<int16_t> samples;
            bool stereo = false;
            int frames = 0, rate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
            if (! device->readSampleAudio (toDeviceCharset (devicePath), samples, stereo, frames, rate, loopType, loopStart, loopEnd,
                                           [] (const norvane::midi_rpc::ProgressInfo&, bool&) {})
                      .ok)
                return false;
            if (! norvane::midi_rpc::writeSampleToTempWavFile (output, samples, stereo, loopType, loopStart, loopEnd, rate).ok)
                return false;
            const auto listed = findSampleHashAndSize (*device, devicePath);
            if (! listed || ! device->checkIfFileMatchesHashAndSize (output.getFullPathName(), listed->first, listed->second))
                return false;
        }
        return true;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<norvane::midi_rpc::VirtualMidiPortBackend> backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    norvane::midi_rpc::ScopedMidiPortBackend installed { backend };
    std::unique_ptr<ferrin::testing::DeviceSimulator> sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    juce::File folder;
    std::vector<juce::File> files;
};

double secondsOf (bool (Bench::*side)(), Bench& bench, benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    if (! (bench.*side)())
        state.SkipWithError ("a copy failed");
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    bench.clearCopies();
    return seconds;
}

// Both sides in every iteration, taking turns at going first; the iteration's time is the jobs'.
void run (benchmark::State& state, bool overPorts)
{
    Bench bench (overPorts);
    // One untimed round of each side first: the first copies on a new device and into new files
    // cost more, and would be counted against whichever side went first.
    secondsOf (&Bench::throughManager, bench, state);
    secondsOf (&Bench::directly, bench, state);
    double jobSeconds = 0.0, directSeconds = 0.0;
    int round = 0;
    for (auto _ : state)
    {
        double jobs = 0.0, direct = 0.0;
        if (round++ % 2 == 0)
        {
            jobs = secondsOf (&Bench::throughManager, bench, state);
            direct = secondsOf (&Bench::directly, bench, state);
        }
        else
        {
            direct = secondsOf (&Bench::directly, bench, state);
            jobs = secondsOf (&Bench::throughManager, bench, state);
        }
        jobSeconds += jobs;
        directSeconds += direct;
        state.SetIterationTime (jobs);
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * 2 * fileCount * framesPerFile * 2);
    state.counters["s_jobs"] = jobSeconds / static_cast<double> (state.iterations());
    state.counters["s_direct"] = directSeconds / static_cast<double> (state.iterations());
    state.counters["ratio"] = jobSeconds / directSeconds;
}

void BM_CopyJobs_Direct (benchmark::State& state) { run (state, false); }
void BM_CopyJobs_Ports (benchmark::State& state) { run (state, true); }
} // namespace

BENCHMARK (BM_CopyJobs_Direct)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (4);
BENCHMARK (BM_CopyJobs_Ports)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (4);
