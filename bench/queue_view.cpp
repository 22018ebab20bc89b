// The job queue's table with 100 and with 10,000 tasks: one frame, one burst of progress callbacks
// from every running task followed by the one update it triggers, and "Clear all". Counters give
// the time per task, which should stay the same for both lengths.
#include <benchmark/benchmark.h>

#include "explorers/ferrin_queue_list_box.h"
#include "side_by_side.h"
#include "state/identifiers.h"
#include "testing/recording_facade.h"

namespace
{
using ferrin::bench::environment;
using ferrin::testing::RecordingFacade;

constexpr int width = 1200, height = 400;

// Every fifth task is running, starting with the first: 20 of 100, or 2,000 of 10,000. The waiting
// ones get progress, speed and time left as well.
void fill (RecordingFacade& api, int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto task = api.add (FerrinTaskType::copy, Locurl (5, "/samples/drums", "kick " + juce::String (i) + ".wav", false, 1000),
                             Locurl (LocurlLocation::computer, "/home/user/Music", "", true, 0), 1000000);
        task->status = i % 5 == 0 ? FerrinTaskStatus::inProgress : FerrinTaskStatus::waiting;
        task->progress = 0.3f;
        task->speed = 1048576.0f;
        task->timeLeft = 12.0f;
    }
}

struct Queue
{
    explicit Queue (int count)
    {
        keepInView.setProperty (IDs::value, true, nullptr);
        view.setSize (width, height);
        fill (api, count);
        // Runs the pending update at once, as no message loop is pumped here. The timed loops then
        // start with the filling already dealt with.
        view.handleUpdateNowIfNeeded();
    }

    // The facade and the tree must stay declared above the view, which is constructed from both
    // and has to be destroyed before them.
    RecordingFacade api;
    juce::ValueTree keepInView { IDs::KEEPINVIEW };
    FerrinQueueListBox view { api, keepInView };
};

void repaint (benchmark::State& state)
{
    environment();
    Queue queue (static_cast<int> (state.range (0)));
    // Painting goes into one image of the view's own size, reused for every frame, so allocating
    // it is not timed.
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        queue.view.paintEntireComponent (g, true);
    }
    state.counters["tasks"] = static_cast<double> (state.range (0));
}

void progressBurst (benchmark::State& state)
{
    environment();
    Queue queue (static_cast<int> (state.range (0)));
    // Collected ahead of the timed loop, so that searching the whole queue for running tasks does
    // not count towards the burst.
    std::vector<std::shared_ptr<FerrinTask>> running;
    for (auto& task : queue.api.tasks)
        if (task->status.load() == FerrinTaskStatus::inProgress)
            running.push_back (task);
    for (auto _ : state)
    {
        for (auto& task : running)
        {
            // The new value is stored before the callbacks, so it is already in the task when the
            // view is told.
            task->progress = task->progress.load() + 0.001f;
            queue.view.progressChanged (task);
            queue.view.speedChanged (task);
            queue.view.timeLeftChanged (task);
        }
        // One update answers the whole burst: with 100 tasks, 20 running ones make 60 callbacks
        // before it.
        queue.view.handleUpdateNowIfNeeded();
    }
    // Divides by all tasks, not just the running ones: a 50 microsecond burst over 100 tasks
    // counts as 0.5 each, although only 20 reported.
    state.counters["per task"] = benchmark::Counter (static_cast<double> (state.range (0)),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void clearAll (benchmark::State& state)
{
    environment();
    for (auto _ : state)
    {
        // Clearing uses up the queue, so each pass needs a freshly filled one, built while the
        // clock is stopped.
        state.PauseTiming();
        auto queue = std::make_unique<Queue> (static_cast<int> (state.range (0)));
        state.ResumeTiming();
        queue->api.clearAll();
        queue->view.handleUpdateNowIfNeeded();
        state.PauseTiming();
        // Destroyed here by hand, because at the end of the scope the timer would be running
        // again.
        queue.reset();
        state.ResumeTiming();
    }
    state.counters["per task"] = benchmark::Counter (static_cast<double> (state.range (0)),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK (repaint)->Arg (100)->Arg (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (progressBurst)->Arg (100)->Arg (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (clearAll)->Arg (100)->Arg (10000)->Unit (benchmark::kMicrosecond);
} // namespace
