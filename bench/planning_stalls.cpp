// How long the window stands still while the facade plans one big copy: the longest gap of a 10 ms
// timer on the message thread, from the call until every task is listed in the queue. Two cases:
// a computer folder of many small files dropped onto a device, and a device folder tree saved to
// the computer from a device that takes 400 ms for each listing. The real job manager lists the
// tasks; with jobs:1 the job factory makes their jobs too, which start at once as in the
// application (the dropped files go to the simulated device; the tree's files, which hold no
// device sample, fail).
//
// Counters: stall_ms (the longest stall), call_ms (how long the facade call itself took), tasks.

#include <benchmark/benchmark.h>

#include "jobs/ferrin_api.h"
#include "jobs/ferrin_manager.h"
#include "jobs/job_factory.h"
#include "testing/audio_fixtures.h"
#include "testing/command_ids.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/message_thread_stall.h"
#include "testing/worker_timings.h"

namespace
{
constexpr int planningDevice = 5;

juce::ScopedJuceInitialiser_GUI& juceForStalls()
{
    static juce::ScopedJuceInitialiser_GUI initialiser;
    return initialiser;
}

// A folder of `count` small WAV files (a millisecond of sound each) in sub-folders of 1,000, made
// once per size and kept in the temporary folder for later runs.
juce::File droppedFolder (int count)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ferrin-bench-drop-" + juce::String (count));
    if (folder.getChildFile ("complete").existsAsFile())
        return folder;
    folder.deleteRecursively();
    const auto wav = ferrin::testing::makeWavBytes (ferrin::testing::makeAudio (1, 48, [] (int, int i) { return 0.01f * static_cast<float> (i); }), 48000.0, 16);
    for (int i = 0; i < count; ++i)
    {
        const auto file = folder.getChildFile ("Kit" + juce::String (i / 1000)).getChildFile ("f" + juce::String (i) + ".wav");
        file.getParentDirectory().createDirectory();
        file.replaceWithData (wav.getData(), wav.getSize());
    }
    folder.getChildFile ("complete").create();
    return folder;
}

struct PlanningStack
{
    explicit PlanningStack (bool withJobs)
    {
        // The sample file system only: a device that writes raw files would take no audio.
        auto ids = ferrin::testing::SimulatorConfig::everyCommandTheSystemSends();
        std::erase_if (ids, [] (uint8_t id) { return id == 0x14 || id == 0x43 || id == 0x44; });
        sim.setSupportedCommands (ids);
        sim.addSampleFolder ("/samples");
        registry.addSimulatedDevice (planningDevice, sim, ferrin::testing::answeredCalls);
        FerrinManager::MakeJob makeJob = withJobs ? FerrinManager::MakeJob (createJob)
                                                  : FerrinManager::MakeJob ([] (int, std::shared_ptr<FerrinTask>, DeviceCollectionIfc&) {
                                                        return std::unique_ptr<FerrinJob>();
                                                    });
        auto owned = std::make_unique<FerrinManager> (registry, false, FerrinManager::AcceptsFile(), std::move (makeJob));
        manager = owned.get();
        api = std::make_unique<FerrinAPI> (std::move (owned), registry);
    }

    ~PlanningStack()
    {
        api.reset();
        registry.remove (planningDevice);
    }

    // Calls `plan`, pumps until `tasks` are listed and no planning step is left, and reports.
    void measure (benchmark::State& state, size_t tasks, const std::function<void()>& plan)
    {
        ferrin::testing::MessageThreadStallMeter stalls;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        plan();
        const auto callMs = juce::Time::getMillisecondCounterHiRes() - started;
        if (! ferrin::testing::pumpUntil ([&] { return manager->getTasks().size() >= tasks && api->getPlanningStepCount() == 0; }, 1200000))
            state.SkipWithError ("the planning did not end");
        state.counters["stall_ms"] = stalls.longestStallMs();
        state.counters["call_ms"] = callMs;
        state.counters["tasks"] = static_cast<double> (manager->getTasks().size());
    }

    ferrin::testing::DeviceSimulator sim;
    ferrin::testing::DeviceRegistryStandIn registry;
    FerrinManager* manager = nullptr;
    std::unique_ptr<FerrinAPI> api;
};

void BM_StallDroppingAComputerFolder (benchmark::State& state)
{
    juceForStalls();
    const auto count = static_cast<int> (state.range (0));
    const auto folder = droppedFolder (count);
    for (auto _ : state)
    {
        PlanningStack stack (state.range (1) != 0);
        stack.measure (state, static_cast<size_t> (count), [&] { stack.api->copy (Locurl::fromFile (folder), { planningDevice, "/samples", "" }); });
    }
}

void BM_StallSavingASlowDevicesTree (benchmark::State& state)
{
    juceForStalls();
    for (auto _ : state)
    {
        PlanningStack stack (state.range (0) != 0);
        // Ten folders: the tree's own and nine below it, a file in each.
        for (int i = 0; i < 9; ++i)
            stack.sim.putSampleFile ("/samples/Tree/F" + std::to_string (i) + "/s", { 1, 2 });
        stack.sim.putSampleFile ("/samples/Tree/top", { 3 });
        stack.sim.addFault (ferrin::testing::readDirCommand, ferrin::testing::Fault::lateAnswer (400), 1, ferrin::testing::FaultPlan::everyOccurrence);
        const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ferrin-bench-tree-out");
        stack.measure (state, 10, [&] {
            stack.api->copyFromMachine (Locurl (planningDevice, "/samples", "Tree", true, 0), Locurl::fromString (out.getFullPathName()));
        });
    }
}
} // namespace

BENCHMARK (BM_StallDroppingAComputerFolder)
    ->ArgNames ({ "files", "jobs" })
    ->Args ({ 10000, 0 })
    ->Args ({ 10000, 1 })
    ->Args ({ 100000, 0 })
    ->Args ({ 100000, 1 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1);
BENCHMARK (BM_StallSavingASlowDevicesTree)->ArgNames ({ "jobs" })->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
