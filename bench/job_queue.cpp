// Queuing many small computer-side file moves (copies need the planning steps) through the facade and the manager: the time per job
// should stay flat as the queue grows.

#include <benchmark/benchmark.h>

#include "jobs/ferrin_api.h"
#include "jobs/ferrin_manager.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"

namespace
{
struct Tasks : FerrinApiIfc::Listener
{
    void taskAdded (std::shared_ptr<FerrinTask> task) override { added.push_back (std::move (task)); }
    std::vector<std::shared_ptr<FerrinTask>> added;
};

void BM_QueuedComputerMoves (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    const auto count = static_cast<int> (state.range (0));
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ferrin_bench_queue_" + juce::Uuid().toString());
    const auto sources = root.getChildFile ("in");
    sources.createDirectory();
    for (int i = 0; i < count; ++i)
        sources.getChildFile ("f" + juce::String (i)).replaceWithText ("small file " + juce::String (i));

    ferrin::testing::DeviceRegistryStandIn registry;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto destination = root.getChildFile ("out");
        destination.deleteRecursively();
        destination.createDirectory();
        auto api = std::make_unique<FerrinAPI> (std::make_unique<FerrinManager> (registry, false), registry);
        Tasks tasks;
        api->addListener (&tasks);
        state.ResumeTiming();

        for (int i = 0; i < count; ++i)
        {
            const auto name = "f" + juce::String (i);
            api->moveOnComputer (Locurl::fromFile (sources.getChildFile (name)), Locurl::fromFile (destination.getChildFile (name)));
        }
        // Jobs run in queue order, so the last one ending means all have.
        const bool ended = ferrin::testing::pumpUntil (
            [&] { return static_cast<int> (tasks.added.size()) == count && tasks.added.back()->status.load() >= FerrinTaskStatus::done; }, 600000);

        state.PauseTiming();
        if (! ended)
            state.SkipWithError ("the queue did not end");
        // Moved back for the next round.
        for (int i = 0; i < count; ++i)
            destination.getChildFile ("f" + juce::String (i)).moveFileTo (sources.getChildFile ("f" + juce::String (i)));
        api.reset();
        state.ResumeTiming();
    }
    state.counters["per_job"] = benchmark::Counter (static_cast<double> (count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    root.deleteRecursively();
}
} // namespace

BENCHMARK (BM_QueuedComputerMoves)->Arg (100)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
