// Planning a copy of a computer folder and of a device folder of 1,000 and 10,000 files: the time
// per queued task should not grow with the file count. Every planning call posts its work to the
// facade's planning pool, so each iteration waits until the pool is done.

#include <atomic>

#include <benchmark/benchmark.h>

#include "jobs/ferrin_api.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/quiet_job_manager.h"

namespace
{
// Times three facade calls that each turn one folder into many queued jobs, against a manager that
// counts the jobs instead of running them. A Planning object lays out the same tree of files
// twice, on disk and in a simulated device, and keeps a pointer to the counter inside the facade.
// Each benchmark zeroes the counter, makes one call and waits for the planning step count to reach
// zero before it goes round again. The last count then gives the time per task.
constexpr int filesPerFolder = 100;
constexpr int deviceIndex = 5;

// Counts what the facade queues and keeps nothing.
struct CountingManager : ferrin::testing::QuietJobManager
{
    // Planning queues from a pool thread while the benchmark thread resets and reads the count,
    // hence the atomic.
    void addJob (int, Locurl, Locurl, bool) override { ++queued; }
    std::atomic<int> queued { 0 };
};

struct Planning
{
    explicit Planning (int files)
    {
        // The sample file system only: a device that writes raw files would take no audio.
        auto ids = ferrin::testing::SimulatorConfig::everyCommandTheSystemSends();
        std::erase_if (ids, [] (uint8_t id) { return id == 0x14 || id == 0x43 || id == 0x44; });
        sim.setSupportedCommands (ids);
        sim.addSampleFolder ("/samples");
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrin-bench-plan", {}, false);
        for (int i = 0; i < files; ++i)
        {
            // Integer division groups the files by hundreds: file 250 goes to Kit2, and 1,000
            // files fill Kit0 to Kit9.
            const auto sub = "Kit" + juce::String (i / filesPerFolder);
            folder.getChildFile (sub).getChildFile ("f" + juce::String (i) + ".wav").create();
            sim.putSampleFile ("/samples/Big/" + sub.toStdString() + "/f" + std::to_string (i), { 1, 2, 3, 4 });
        }
        registry.addSimulatedDevice (deviceIndex, sim, {});
        auto owned = std::make_unique<CountingManager>();
        // The pointer is taken before ownership moves into the facade, so it must not be used once
        // api has been reset.
        manager = owned.get();
        api = std::make_unique<FerrinAPI> (std::move (owned), registry);
    }

    ~Planning()
    {
        // The facade goes first, while the device and the folder that its planning reads still
        // exist.
        api.reset();
        registry.remove (deviceIndex);
        folder.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ferrin::testing::DeviceSimulator sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    CountingManager* manager = nullptr;
    std::unique_ptr<FerrinAPI> api;
    juce::File folder;
};

void report (benchmark::State& state, int perIteration)
{
    state.counters["tasks"] = perIteration;
    // Rate and invert together give seconds per task: 10 iterations of 1,000 tasks in 2 s make
    // 5,000 tasks a second, shown as 0.0002 s.
    state.counters["per_task"] = benchmark::Counter (static_cast<double> (state.iterations()) * perIteration,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlanComputerFolder (benchmark::State& state)
{
    Planning planning (static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        // Zeroed each round so that the count read after the loop covers one iteration, not the
        // sum of all.
        planning.manager->queued = 0;
        planning.api->copy (Locurl::fromFile (planning.folder), { deviceIndex, "/samples", "" });
        ferrin::testing::waitUntil ([&] { return planning.api->getPlanningStepCount() == 0; }, 600000);
    }
    report (state, planning.manager->queued.load());
}

void BM_PlanDeviceFolder (benchmark::State& state)
{
    Planning planning (static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        planning.manager->queued = 0;
        planning.api->copy (Locurl (deviceIndex, "/samples", "Big", true, 0), { LocurlLocation::computer, "/tmp/out", "/samples" });
        ferrin::testing::waitUntil ([&] { return planning.api->getPlanningStepCount() == 0; }, 600000);
    }
    report (state, planning.manager->queued.load());
}

void BM_PlanCopyFromMachine (benchmark::State& state)
{
    Planning planning (static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        planning.manager->queued = 0;
        // Same source folder as BM_PlanDeviceFolder, but through the facade's other entry point,
        // so the two figures can be compared.
        planning.api->copyFromMachine (Locurl (deviceIndex, "/samples", "Big", true, 0), Locurl::fromString ("/tmp/out"));
        ferrin::testing::waitUntil ([&] { return planning.api->getPlanningStepCount() == 0; }, 600000);
    }
    report (state, planning.manager->queued.load());
}
} // namespace

BENCHMARK (BM_PlanComputerFolder)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_PlanDeviceFolder)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_PlanCopyFromMachine)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime();
