// Queuing many small computer-side file moves (copies need the planning steps) through the facade
// and the manager, until the last has run. The
// time per job should stay flat as the queue grows, and the message thread should never be busy
// for long at a stretch.
//
// Counters: "per_job" (wall time per job), "msg_cpu_per_job" (the message thread's CPU time per
// job), "max_msg_wait_ms" (the longest a message posted during the run waited before it ran: a
// heartbeat posted every 2 ms from another thread; input and painting wait as long).
// "queue_call_ms" is how long the caller's own loop of queuing calls held the message thread, and
// "max_msg_wait_after_queuing_ms" the longest wait of a message posted once that loop had ended:
// the part the job machinery answers for.
// "DeleteOfDeviceEntriesFromTheTable" deletes the chosen entries of the device table through the
// real panel, facade and manager (no job runs): "max_stall_ms" is the longest the message thread
// went without running a 10 ms timer from the confirmed delete until every task was listed, which
// "listed_ms" measures; "action_ms" is how long the delete itself held the message thread.
// "WithViews" adds what the device view shows while jobs run: the queue view and the computer
// browsers of two explorer columns, all listening to the tasks. "FromTheMessageThread" queues on
// the message thread, as a drop of many files does; the longest wait then includes the queuing.

#include <benchmark/benchmark.h>

#include <atomic>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "base/thread_cpu_time.h"
#include "explorers/computer_file_browser_component.h"
#include "explorers/ferrin_queue_list_box.h"
#include "explorers/machine_file_explorer_panel_component.h"
#include "jobs/ferrin_api.h"
#include "jobs/ferrin_manager.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/message_thread_stall.h"
#include "testing/ui/modal_answers.h"

namespace
{
struct Tasks : FerrinApiIfc::Listener
{
    void taskAdded (std::shared_ptr<FerrinTask> task) override { added.push_back (std::move (task)); }
    std::vector<std::shared_ptr<FerrinTask>> added;
};

double threadCpuSeconds()
{
    return callingThreadCpuMs() / 1000.0;
}

// Posts a message every 2 ms and keeps the longest time one waited before the message thread ran it.
class Heartbeat
{
public:
    Heartbeat()
    {
        thread = std::thread ([this] {
            while (! over.load())
            {
                const auto posted = juce::Time::getMillisecondCounterHiRes();
                juce::MessageManager::callAsync ([posted, waits = this->waits] {
                    const auto waited = juce::Time::getMillisecondCounterHiRes() - posted;
                    if (waited > waits->longest.load())
                        waits->longest.store (waited);
                    if (posted >= waits->markedAt.load() && waited > waits->longestAfterMark.load())
                        waits->longestAfterMark.store (waited);
                });
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~Heartbeat()
    {
        over = true;
        thread.join();
    }

    double longestWaitMs() const { return waits->longest.load(); }
    // From now on, messages are also counted apart.
    void mark() { waits->markedAt = juce::Time::getMillisecondCounterHiRes(); }
    double longestWaitAfterMarkMs() const { return waits->longestAfterMark.load(); }

private:
    struct Waits
    {
        std::atomic<double> longest { 0.0 }, longestAfterMark { 0.0 }, markedAt { std::numeric_limits<double>::max() };
    };
    std::shared_ptr<Waits> waits = std::make_shared<Waits>();
    std::atomic<bool> over { false };
    std::thread thread;
};

// The device view's listeners of the queue: the queue table and two computer columns.
struct Views
{
    explicit Views (FerrinApiIfc& api, const juce::File& shown)
        : queue (api, keepInView),
          left (ComputerFileBrowserComponent::columnFlags, shown, nullptr, nullptr, "1", 1, columns[0], audioPreview, api, explore, selection),
          right (ComputerFileBrowserComponent::columnFlags, shown, nullptr, nullptr, "2", 2, columns[1], audioPreview, api, explore, selection)
    {
        queue.setSize (1200, 400);
        left.setSize (600, 600);
        right.setSize (600, 600);
    }

    juce::ValueTree keepInView { IDs::KEEPINVIEW }, audioPreview { IDs::AUDIOPREVIEW }, explore { IDs::EXPLORE };
    juce::ValueTree columns[2] { juce::ValueTree (IDs::COLUMN), juce::ValueTree (IDs::COLUMN) };
    LastSelectedFile selection;
    FerrinQueueListBox queue;
    ComputerFileBrowserComponent left, right;
};

enum class QueuedFrom
{
    anotherThread, // as the facade's copy planning queues
    messageThread  // as a drop of many files onto the device explorer queues
};

void queueMoves (benchmark::State& state, bool withViews, QueuedFrom queuedFrom = QueuedFrom::anotherThread)
{
    const auto count = static_cast<int> (state.range (0));
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ferrin_bench_queue_" + juce::Uuid().toString());
    const auto sources = root.getChildFile ("in");
    sources.createDirectory();
    for (int i = 0; i < count; ++i)
        sources.getChildFile ("f" + juce::String (i)).replaceWithText ("small file " + juce::String (i));

    ferrin::testing::DeviceRegistryStandIn registry;
    double cpuSeconds = 0.0, longestWaitMs = 0.0, queueCallMs = 0.0, longestWaitAfterQueuingMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto destination = root.getChildFile ("out");
        destination.deleteRecursively();
        destination.createDirectory();
        auto api = std::make_unique<FerrinAPI> (std::make_unique<FerrinManager> (registry, false), registry);
        Tasks tasks;
        api->addListener (&tasks);
        // The columns show the folder that holds both sides, as a user watching the moves would.
        auto views = withViews ? std::make_unique<Views> (*api, root) : nullptr;
        ferrin::testing::pumpUntil ([&] { return ! withViews || ! views->left.getListing().isStillLoading(); });
        // The places are made first: making a computer place asks the disk for its size, which is the
        // caller's cost, not the queue's.
        std::vector<std::pair<Locurl, Locurl>> places;
        places.reserve (static_cast<size_t> (count));
        for (int i = 0; i < count; ++i)
        {
            const auto name = "f" + juce::String (i);
            places.emplace_back (Locurl::fromFile (sources.getChildFile (name)), Locurl::fromFile (destination.getChildFile (name)));
        }
        state.ResumeTiming();

        const auto cpuBefore = threadCpuSeconds();
        Heartbeat heartbeat;
        const auto queueAll = [&] {
            for (const auto& [from, to] : places)
                api->moveOnComputer (from, to);
        };
        std::thread producer;
        if (queuedFrom == QueuedFrom::messageThread)
        {
            const auto queuingStart = juce::Time::getMillisecondCounterHiRes();
            queueAll();
            queueCallMs = std::max (queueCallMs, juce::Time::getMillisecondCounterHiRes() - queuingStart);
            heartbeat.mark();
        }
        else
        {
            heartbeat.mark();
            producer = std::thread (queueAll);
        }
        // Jobs run in queue order, so the last one ending means all have.
        const bool ended = ferrin::testing::pumpUntil (
            [&] { return static_cast<int> (tasks.added.size()) == count && tasks.added.back()->status.load() >= FerrinTaskStatus::done; }, 600000);
        if (producer.joinable())
            producer.join();
        cpuSeconds += threadCpuSeconds() - cpuBefore;
        longestWaitMs = std::max (longestWaitMs, heartbeat.longestWaitMs());
        longestWaitAfterQueuingMs = std::max (longestWaitAfterQueuingMs, heartbeat.longestWaitAfterMarkMs());

        state.PauseTiming();
        if (! ended)
            state.SkipWithError ("the queue did not end");
        // Moved back for the next round.
        for (int i = 0; i < count; ++i)
            destination.getChildFile ("f" + juce::String (i)).moveFileTo (sources.getChildFile ("f" + juce::String (i)));
        views.reset();
        api.reset();
        state.ResumeTiming();
    }
    state.counters["per_job"] = benchmark::Counter (static_cast<double> (count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["msg_cpu_per_job"] = cpuSeconds / static_cast<double> (state.iterations()) / count;
    state.counters["max_msg_wait_ms"] = longestWaitMs;
    state.counters["max_msg_wait_after_queuing_ms"] = longestWaitAfterQueuingMs;
    if (queuedFrom == QueuedFrom::messageThread)
        state.counters["queue_call_ms"] = queueCallMs;
    root.deleteRecursively();
}

// A facade whose manager makes no jobs: only the queuing and listing of the tasks is measured.
std::unique_ptr<FerrinAPI> makeFacadeWithoutJobs (DeviceCollectionIfc& registry)
{
    return std::make_unique<FerrinAPI> (std::make_unique<FerrinManager> (registry, false, FerrinManager::AcceptsFile {},
                                                                         [] (int, std::shared_ptr<FerrinTask>, DeviceCollectionIfc&) {
                                                                             return std::unique_ptr<FerrinJob>();
                                                                         }),
                                        registry);
}

// Only the caller's loop of facade calls on the message thread, the tasks made afterwards: what a
// loop over a selection holds the window for, apart from the jobs. "per_call" is the loop's time
// per call, "loop_cpu_per_call" the message thread's CPU time in it (on a busy machine the wall time
// includes waits for a core); the first loop of a process also pays for the fresh memory its
// requests take. "next_loop_ms" is the longest second loop on the same facade, once the first
// loop's tasks are listed, as a user's next drop meets it.
void BM_FacadeCallsOnTheMessageThread (benchmark::State& state)
{
    const auto count = static_cast<int> (state.range (0));
    ferrin::testing::DeviceRegistryStandIn registry;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ferrin_bench_no_such_folder");
    std::vector<std::pair<Locurl, Locurl>> places;
    for (int i = 0; i < count; ++i)
        places.emplace_back (Locurl::fromFile (folder.getChildFile ("f" + juce::String (i))),
                             Locurl::fromFile (folder.getChildFile ("g" + juce::String (i))));
    double loopMs = 0.0, loopCpuSeconds = 0.0, nextLoopMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // No jobs run: only the queuing is measured.
        auto api = makeFacadeWithoutJobs (registry);
        state.ResumeTiming();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = threadCpuSeconds();
        for (const auto& [from, to] : places)
            api->moveOnComputer (from, to);
        loopCpuSeconds += threadCpuSeconds() - cpuStart;
        loopMs = std::max (loopMs, juce::Time::getMillisecondCounterHiRes() - start);
        state.PauseTiming();
        auto& manager = dynamic_cast<FerrinManager&> (api->getManager());
        if (! ferrin::testing::pumpUntil ([&] { return static_cast<int> (manager.getTasks().size()) == count; }))
            state.SkipWithError ("the tasks were not listed");
        const auto nextStart = juce::Time::getMillisecondCounterHiRes();
        for (const auto& [from, to] : places)
            api->moveOnComputer (from, to);
        nextLoopMs = std::max (nextLoopMs, juce::Time::getMillisecondCounterHiRes() - nextStart);
        if (! ferrin::testing::pumpUntil ([&] { return static_cast<int> (manager.getTasks().size()) == 2 * count; }))
            state.SkipWithError ("the tasks were not listed");
        api.reset();
        state.ResumeTiming();
    }
    state.counters["next_loop_ms"] = nextLoopMs;
    state.counters["per_call"] = benchmark::Counter (static_cast<double> (count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["longest_loop_ms"] = loopMs;
    state.counters["loop_cpu_per_call"] = loopCpuSeconds / static_cast<double> (state.iterations()) / count;
}

void BM_DeleteOfDeviceEntriesFromTheTable (benchmark::State& state)
{
    constexpr int device = 5;
    const auto count = static_cast<int> (state.range (0));
    ferrin::testing::DeviceRegistryStandIn registry;
    juce::ValueTree devices { IDs::DEVICES };
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::deviceIndex, device, nullptr);
    node.setProperty (IDs::fsReadDir, true, nullptr);
    node.setProperty (IDs::fsWriteFile, true, nullptr);
    devices.appendChild (node, nullptr);
    node.setProperty (IDs::connected, true, nullptr);
    ListingCache cache { registry, devices };
    juce::ValueTree column { IDs::COLUMN };
    column.setProperty (IDs::targetMachine, device, nullptr);
    LastSelectedFile selection;
    std::vector<FileListingEntry> listing;
    for (int i = 0; i < count; ++i)
        listing.push_back ({ "take " + juce::String (i) + ".wav", "/a", device, 100, 1, false });

    double longestStallMs = 0.0, listedMs = 0.0, actionMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto api = makeFacadeWithoutJobs (registry);
        auto& manager = dynamic_cast<FerrinManager&> (api->getManager());
        auto panel = std::make_unique<MachineFileExplorerPanelComponent> (1, column, devices, *api, cache, selection);
        panel->setSize (500, 300);
        panel->setFileSystem (1);
        auto& table = panel->getTable();
        ferrin::testing::pumpUntil ([&] { return table.getDeviceIndex() == device && ! panel->isUpdatePending(); });
        table.setPath ("/a");
        table.setListing (listing);
        table.handleAsyncUpdate();
        table.selectRangeOfRows (0, count - 1);
        ferrin::testing::ModalAnswers answers;
        answers.queueQuestion (1);
        state.ResumeTiming();

        ferrin::testing::MessageThreadStallMeter stalls;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        table.deleteKeyPressed (0);
        actionMs = std::max (actionMs, juce::Time::getMillisecondCounterHiRes() - start);
        if (! ferrin::testing::pumpUntil ([&] { return static_cast<int> (manager.getTasks().size()) == count; }, 600000))
            state.SkipWithError ("the tasks were not listed");
        listedMs = std::max (listedMs, juce::Time::getMillisecondCounterHiRes() - start);
        longestStallMs = std::max (longestStallMs, stalls.longestStallMs());

        state.PauseTiming();
        panel.reset();
        api.reset();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = longestStallMs;
    state.counters["listed_ms"] = listedMs;
    state.counters["action_ms"] = actionMs;
}

void BM_QueuedComputerMoves (benchmark::State& state) { queueMoves (state, false); }
void BM_QueuedComputerMovesWithViews (benchmark::State& state) { queueMoves (state, true); }
void BM_QueuedComputerMovesFromTheMessageThread (benchmark::State& state) { queueMoves (state, false, QueuedFrom::messageThread); }
} // namespace

BENCHMARK (BM_FacadeCallsOnTheMessageThread)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_DeleteOfDeviceEntriesFromTheTable)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_QueuedComputerMoves)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (BM_QueuedComputerMovesWithViews)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (BM_QueuedComputerMovesFromTheMessageThread)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
