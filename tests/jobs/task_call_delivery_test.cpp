// Tasks' listener calls travel to the message thread in batches: every call arrives, each posting
// thread's in the order it posted them, a long batch gives the message loop back in between, and
// calls that follow a delivery wait for the pacer's tick.
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "jobs/task_call_delivery.h"
#include "testing/job_runner.h"
#include "testing/message_pump.h"

namespace
{
using ferrin::testing::pumpUntil;

std::shared_ptr<FerrinTask> makeDeliveryTask (int number)
{
    return std::make_shared<FerrinTask> (FerrinTaskType::copy, Locurl (5, "/samples", "t" + juce::String (number), false, 0), Locurl(), 0,
                                         false, false);
}

// Records (task, kind of call) pairs in arrival order; listens to every task it is given.
struct ArrivalLog : FerrinTask::Listener
{
    void statusChanged (std::shared_ptr<FerrinTask> t) override { arrived.emplace_back (t.get(), 0); }
    void progressChanged (std::shared_ptr<FerrinTask> t) override { arrived.emplace_back (t.get(), 1); }
    void finished (std::shared_ptr<FerrinTask> t) override { arrived.emplace_back (t.get(), 2); }
    std::vector<std::pair<const FerrinTask*, int>> arrived;
};

TEST (TaskCallDelivery, EveryCallOfManyThreadsArrivesInEachThreadsOrder)
{
    constexpr int threads = 4, tasksPerThread = 50, rounds = 20;
    ArrivalLog log;
    std::vector<std::vector<std::shared_ptr<FerrinTask>>> tasks (threads);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < tasksPerThread; ++i)
        {
            tasks[t].push_back (makeDeliveryTask (t * tasksPerThread + i));
            tasks[t].back()->listeners.add (&log);
        }

    std::atomic<int> refused { 0 };
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back ([&, t] {
            for (int r = 0; r < rounds; ++r)
                for (auto& task : tasks[t])
                    for (auto call : { &FerrinTask::Listener::statusChanged, &FerrinTask::Listener::progressChanged, &FerrinTask::Listener::finished })
                        if (! task->fireCallbackAsync (call))
                            ++refused;
        });
    // Delivered while the threads still post.
    constexpr size_t total = threads * tasksPerThread * rounds * 3;
    EXPECT_TRUE (pumpUntil ([&] { return log.arrived.size() >= total; }));
    for (auto& poster : posters)
        poster.join();
    ASSERT_TRUE (ferrin::testing::deliverPostedMessages());

    EXPECT_EQ (refused, 0);
    ASSERT_EQ (log.arrived.size(), total);
    // Each thread's calls, picked out of the arrivals, are exactly what it posted, in its order.
    for (int t = 0; t < threads; ++t)
    {
        std::vector<std::pair<const FerrinTask*, int>> expected, seen;
        for (int r = 0; r < rounds; ++r)
            for (auto& task : tasks[t])
                for (int kind = 0; kind < 3; ++kind)
                    expected.emplace_back (task.get(), kind);
        for (const auto& arrival : log.arrived)
            if (std::any_of (tasks[t].begin(), tasks[t].end(), [&] (const auto& task) { return task.get() == arrival.first; }))
                seen.push_back (arrival);
        EXPECT_TRUE (seen == expected) << "thread " << t;
    }
    for (auto& list : tasks)
        for (auto& task : list)
            task->listeners.remove (&log);
}

// A listener that takes longer than a delivery's slice (a stand-in for a slow view).
struct SlowListener : FerrinTask::Listener
{
    void statusChanged (std::shared_ptr<FerrinTask>) override
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (TaskCallDelivery::sliceMs + 2);
        while (std::chrono::steady_clock::now() < end)
        {
        }
        ++calls;
    }
    int calls = 0;
};

// Waits until a call would go at once again (an earlier test's calls may have left the pacer on).
bool queueIsQuiet()
{
    return pumpUntil ([] { return ! TaskCallDelivery::isPaced(); });
}

TEST (TaskCallDelivery, ALongBatchGivesTheMessageLoopBackAndLosesNothing)
{
    ASSERT_TRUE (queueIsQuiet());
    auto task = makeDeliveryTask (1);
    SlowListener slow;
    task->listeners.add (&slow);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (task->fireCallbackAsync (&FerrinTask::Listener::statusChanged));

    // Posted after all three calls, it runs before the batch has ended: the first call used up
    // the slice, and the rest waits behind it.
    int deliveredWhenTheMarkerRan = -1;
    juce::MessageManager::callAsync ([&] { deliveredWhenTheMarkerRan = slow.calls; });
    ASSERT_TRUE (pumpUntil ([&] { return deliveredWhenTheMarkerRan >= 0; }));
    EXPECT_EQ (deliveredWhenTheMarkerRan, 1);

    ASSERT_TRUE (ferrin::testing::pumpPostedMessages());
    EXPECT_EQ (slow.calls, 3);
    EXPECT_EQ (TaskCallDelivery::getSettledCount(), TaskCallDelivery::getQueuedCount());
    task->listeners.remove (&slow);
}

TEST (TaskCallDelivery, AThreadsCallsAfterADeliveryWaitForTheTickAndAQuietQueueStopsThePacer)
{
    ASSERT_TRUE (queueIsQuiet());
    auto task = makeDeliveryTask (3);
    ArrivalLog log;
    task->listeners.add (&log);

    // The test gives the first tick: on a loaded machine the 20 ms could pass before any check.
    std::optional<TaskCallDelivery::ScopedHeldTicks> held (std::in_place);
    bool firstWentAtOnce = false, pacedAfterIt = false, markerRan = false;
    size_t arrivedWhenTheMarkerRan = 0;
    ASSERT_TRUE (task->fireCallbackAsync (&FerrinTask::Listener::statusChanged));
    // Posted behind the first call's delivery, so it runs right after it.
    juce::MessageManager::callAsync ([&] {
        firstWentAtOnce = log.arrived.size() == 1;
        pacedAfterIt = TaskCallDelivery::isPaced();
        std::thread ([task] { task->fireCallbackAsync (&FerrinTask::Listener::progressChanged); }).join();
        juce::MessageManager::callAsync ([&] {
            arrivedWhenTheMarkerRan = log.arrived.size();
            markerRan = true;
        });
    });
    ASSERT_TRUE (pumpUntil ([&] { return markerRan; }));
    EXPECT_TRUE (firstWentAtOnce);
    EXPECT_TRUE (pacedAfterIt);
    // The job thread's call posted no message of its own: it waits for the tick.
    EXPECT_EQ (arrivedWhenTheMarkerRan, 1u);
    EXPECT_EQ (log.arrived.size(), 1u);

    held.reset();
    ASSERT_TRUE (pumpUntil ([&] { return log.arrived.size() == 2; }));
    // With nothing left to deliver, the pacer stops: an idle queue wakes nobody.
    EXPECT_TRUE (queueIsQuiet());
    task->listeners.remove (&log);
}

TEST (TaskCallDelivery, AListenerRunningAMessageLoopReceivesTheCallsAfterItsOwn)
{
    // A listener that waits in a nested message loop (as a modal prompt does) for a later call.
    struct Nesting : FerrinTask::Listener
    {
        void statusChanged (std::shared_ptr<FerrinTask>) override
        {
            ++statusCalls;
            if (statusCalls == 1)
                sawLaterCall = pumpUntil ([this] { return finishedCalls > 0; }, 20000);
        }
        void finished (std::shared_ptr<FerrinTask>) override { ++finishedCalls; }
        int statusCalls = 0, finishedCalls = 0;
        bool sawLaterCall = false;
    } nesting;

    auto task = makeDeliveryTask (2);
    task->listeners.add (&nesting);
    std::thread ([task] {
        task->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
        task->fireCallbackAsync (&FerrinTask::Listener::finished);
    }).join();
    ASSERT_TRUE (pumpUntil ([&] { return nesting.statusCalls == 1 && nesting.finishedCalls == 1; }));
    EXPECT_TRUE (nesting.sawLaterCall);
    task->listeners.remove (&nesting);
}
} // namespace
