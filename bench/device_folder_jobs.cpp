// Deleting and moving a device folder of 1,000 and 10,000 entries through the whole stack: the job,
// the device object, the request worker, SysEx on virtual MIDI ports and the simulated device. The
// folder holds sub-folders of 100 entries each. One request per entry, in sequence, so the time per
// entry should stay flat as the folder grows.
#include <memory>

#include <benchmark/benchmark.h>

#include "device_api/rpc_device.h"
#include "device_link/virtual_midi_ports.h"
#include "jobs/job_factory.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/job_runner.h"
#include "testing/message_pump.h"

namespace
{
using namespace norvane::midi_rpc;

// Runs real remove and move jobs against a simulated device and reports the time per entry. Stack
// connects the simulator to an RpcDevice over the virtual ports and serves it to the jobs through
// OneDevice. Its fill method writes entries straight into the simulator, and run makes one job,
// drives it to its end and tells whether it succeeded. The delete benchmark has to refill the
// folder before every iteration, while the move benchmark reuses one folder by sending it back and
// forth.
constexpr int deviceIndex = 2;
constexpr int entriesPerFolder = 100;

struct OneDevice : DeviceCollectionIfc
{
    std::shared_ptr<RpcDeviceIfc> device;
    // The index is ignored, so every lookup finds the same device. Callers get a weak pointer,
    // which expires once Stack resets the shared one.
    std::weak_ptr<RpcDeviceIfc> getDevice (int) override { return device; }
    bool hasDevice (int) override { return device != nullptr; }
    void removeChild() override {}
};

struct Stack
{
    Stack()
    {
        registry.device = std::make_shared<RpcDevice> (sim.connectMidi (*backend));
        // Jobs must not start until the handshake is over, so the constructor waits for it here,
        // outside the timed loops.
        ferrin::testing::waitUntil ([this] { return ! registry.device->isHandshakeRunning(); }, 10000);
    }

    ~Stack() { registry.device.reset(); }

    // `entries` entries below `folder`: sub-folders, each with the files that fill it to 100.
    void fill (const std::string& folder, int entries)
    {
        // A sub-folder counts as an entry itself, so a full one holds 99 files. With 1,000 entries
        // that makes 10 sub-folders and 990 files; with 250, the third sub-folder gets 49 files.
        for (int made = 0, sub = 0; made < entries; ++sub)
        {
            const auto subFolder = folder + "/sub" + std::to_string (sub);
            sim.addSampleFolder (subFolder);
            ++made;
            for (int i = 1; i < entriesPerFolder && made < entries; ++i, ++made)
                sim.putSampleFile (subFolder + "/f" + std::to_string (i) + ".wav", { 1 });
        }
    }

    bool run (int kind, Locurl source, Locurl destination)
    {
        auto task = std::make_shared<FerrinTask> (kind, std::move (source), std::move (destination), 0, false, false);
        auto job = createJob (kind, task, registry);
        ferrin::testing::JobRunner runner;
        // Ending is not enough: a job can end with its task failed, so the status must be done as
        // well. A kind for which no job is made also gives false.
        return job != nullptr && runner.run (*job, 600000) && task->status.load() == FerrinTaskStatus::done;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<VirtualMidiPortBackend> backend = std::make_shared<VirtualMidiPortBackend>();
    ScopedMidiPortBackend installed { backend };
    ferrin::testing::DeviceSimulator sim;
    OneDevice registry;
};

void perEntry (benchmark::State& state, int entries)
{
    // The entry count is per iteration, and the flag multiplies it by the iterations: 1,000
    // entries over 5 iterations in 10 s give 0.002 s per entry.
    state.counters["per_entry"] = benchmark::Counter (entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DeleteDeviceFolder (benchmark::State& state)
{
    const int entries = static_cast<int> (state.range (0));
    Stack stack;
    for (auto _ : state)
    {
        // The previous delete emptied the folder, so it is rebuilt with the clock stopped.
        state.PauseTiming();
        stack.fill ("/big", entries);
        state.ResumeTiming();
        if (! stack.run (FerrinTaskType::remove, Locurl (deviceIndex, "/", "big", true, 0), {}))
            state.SkipWithError ("the delete did not end Done");
    }
    perEntry (state, entries);
}

void BM_MoveDeviceFolder (benchmark::State& state)
{
    const int entries = static_cast<int> (state.range (0));
    Stack stack;
    stack.fill ("/a/big", entries);
    stack.sim.addSampleFolder ("/b");
    bool there = false;
    for (auto _ : state)
    {
        const Locurl a (deviceIndex, "/a", "big", true, 0), b (deviceIndex, "/b", "big", true, 0);
        if (! stack.run (FerrinTaskType::move, there ? b : a, there ? a : b))
            state.SkipWithError ("the move did not end Done");
        // The folder now lies on the other side, so the next iteration swaps source and
        // destination and needs no refill.
        there = ! there;
    }
    perEntry (state, entries);
}
} // namespace

BENCHMARK (BM_DeleteDeviceFolder)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_MoveDeviceFolder)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime();
