#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "allocation_probe.h"
#include "jobs/computer_file_jobs.h"
#include "jobs/ferrin_manager.h"
#include "jobs/import_apply_to_all.h"
#include "testing/audio_fixtures.h"
#include "testing/device_registry_stand_in.h"
#include "testing/job_runner.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::pumpUntil;

namespace
{
// Holds on to the tasks, so a removed one can still be looked at.
struct AddedRemoved : FerrinManagerIfc::Listener
{
    void taskAdded (std::shared_ptr<FerrinTask> t) override { added.push_back (t); }
    void taskRemoved (std::shared_ptr<FerrinTask> t) override { removed.push_back (t); }
    std::vector<std::shared_ptr<FerrinTask>> added, removed;
};

struct FerrinManagerTest : ::testing::Test
{
    FerrinManagerTest()
    {
        EXPECT_TRUE (folder.createDirectory());
        manager->addListener (&log);
    }
    ~FerrinManagerTest() override
    {
        // The manager goes first: a job still running could otherwise read or write in the folder
        // while it is being deleted.
        manager.reset();
        folder.deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Kind 4 makes no job: the task stays listed with the status a test gives it.
    std::shared_ptr<FerrinTask> addIdleTask (const juce::String& name = "idle")
    {
        // The size is taken before the request because listing happens later in the message loop.
        // New rows go to the end, so once the list has grown the last row is the new task.
        const auto before = manager->getTasks().size();
        manager->addJob (FerrinTaskType::moveWithinMachine, Locurl (5, "/a", name, false, 0), {}, false);
        EXPECT_TRUE (pumpUntil ([&] { return manager->getTasks().size() > before; }));
        return manager->getTasks().back();
    }

    bool allEnded()
    {
        // True for an empty list as well, so a caller must also check the number of tasks.
        return std::all_of (manager->getTasks().begin(), manager->getTasks().end(), [] (const auto& t) {
            return t->status.load() == FerrinTaskStatus::done || t->status.load() == FerrinTaskStatus::failed;
        });
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ferrin_manager_" + juce::Uuid().toString());
    // Declared before the manager, which keeps using it, and so destroyed after it. The same holds
    // for the log.
    DeviceRegistryStandIn registry;
    AddedRemoved log;
    std::unique_ptr<FerrinManager> manager = std::make_unique<FerrinManager> (registry, false);
};

// A task that has not begun fails at once. One that is running only gets its stop flag, since its
// job has to notice that itself. An ended task leaves the list, and so does one whose stop was
// already set: a second press removes a row whose job has not reacted.
TEST_F (FerrinManagerTest, RemoveTaskActsByStatus)
{
    struct Case
    {
        int status;
        bool stopSet;
        bool removed;
        int statusAfter;
        bool stopAfter;
    };
    const Case cases[] = {
        { FerrinTaskStatus::created, false, false, FerrinTaskStatus::failed, true },
        { FerrinTaskStatus::waiting, false, false, FerrinTaskStatus::failed, true },
        { FerrinTaskStatus::preparing, false, false, FerrinTaskStatus::preparing, true },
        { FerrinTaskStatus::inProgress, false, false, FerrinTaskStatus::inProgress, true },
        { FerrinTaskStatus::done, false, true, FerrinTaskStatus::done, false },
        { FerrinTaskStatus::failed, false, true, FerrinTaskStatus::failed, false },
        { FerrinTaskStatus::inProgress, true, true, FerrinTaskStatus::failed, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + (c.stopSet ? " stop" : ""));
        auto task = addIdleTask();
        task->status = c.status;
        task->stop = c.stopSet;
        log.removed.clear();

        // Rows that earlier cases left in the list stay there, so the case's own task is the last
        // one.
        manager->removeTask (static_cast<int> (manager->getTasks().size()) - 1);

        const bool listed = std::find (manager->getTasks().begin(), manager->getTasks().end(), task) != manager->getTasks().end();
        EXPECT_EQ (listed, ! c.removed);
        EXPECT_EQ (log.removed.size(), c.removed ? 1u : 0u);
        EXPECT_EQ (task->status.load(), c.statusAfter);
        EXPECT_EQ (task->stop.load(), c.stopAfter);
        // The manager is the task's only listener here: it stays while the row is listed and
        // leaves with it.
        EXPECT_EQ (task->listeners.size(), c.removed ? 0 : 1);
    }
}

TEST_F (FerrinManagerTest, CancelledWaitingTaskGoesOnSecondRemoveAndBadIndexIsLogged)
{
    ferrin::testing::ScopedLogCapture capture;
    auto task = addIdleTask();
    task->status = FerrinTaskStatus::waiting;
    manager->removeTask (0);
    EXPECT_EQ (task->getStatusText(), "Cancelled");
    EXPECT_EQ (manager->getTasks().size(), 1u);
    manager->removeTask (0);
    EXPECT_TRUE (manager->getTasks().empty());

    // The list is empty by now, so 0 is out of range just as -1 is. Both must be logged and change
    // nothing.
    manager->removeTask (0);
    manager->removeTask (-1);
    EXPECT_TRUE (capture.contains (spdlog::level::err, "No task with index 0"));
    EXPECT_TRUE (capture.contains (spdlog::level::err, "No task with index -1"));
}

TEST_F (FerrinManagerTest, DotUnderscoreNamesAreNeverListed)
{
    manager->addJob (FerrinTaskType::copy, Locurl::fromFile (file ("._kick.wav")), Locurl::fromFile (file ("out")), false);
    // Works as a marker. Rows are listed in the order of the calls, so once this one is there the
    // name before it has had its turn and was dropped.
    addIdleTask ("after");
    EXPECT_EQ (manager->getTasks().size(), 1u);
    EXPECT_EQ (log.added.size(), 1u);
    EXPECT_EQ (manager->getTasks()[0]->getName(), "after");
}

TEST_F (FerrinManagerTest, ComputerCopiesRunInOrderAndClearFinishedKeepsFailures)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (file ("s" + juce::String (i)).replaceWithText ("x" + juce::String (i)));

    for (int i = 0; i < 4; ++i)
        manager->addJob (FerrinTaskType::copy, Locurl::fromFile (file ("s" + juce::String (i))), Locurl::fromFile (file ("d" + juce::String (i))), false);
    // Its source does not exist. It fails without harm to the copies before it, and gives
    // clearFinished a row to keep.
    manager->addJob (FerrinTaskType::copy, Locurl::fromFile (file ("missing")), Locurl::fromFile (file ("d9")), false);

    ASSERT_TRUE (pumpUntil ([&] { return manager->getTasks().size() == 5 && allEnded(); }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (file ("d" + juce::String (i)).loadFileAsString(), "x" + juce::String (i));
    EXPECT_EQ (log.added.size(), 5u);

    manager->clearFinished();
    ASSERT_EQ (manager->getTasks().size(), 1u);
    EXPECT_EQ (manager->getTasks()[0]->status.load(), FerrinTaskStatus::failed);

    // Unlike clearFinished this also takes the failed row, and it goes on the first call because
    // the task has ended.
    manager->clearAll();
    EXPECT_TRUE (manager->getTasks().empty());
    // The deleter frees finished jobs, one per tick.
    EXPECT_TRUE (pumpUntil ([&] { return manager->getJobCount() == 0; }));
}

TEST_F (FerrinManagerTest, RetryRunsAFailedTaskAgain)
{
    manager->addJob (FerrinTaskType::copy, Locurl::fromFile (file ("late")), Locurl::fromFile (file ("copy")), false);
    ASSERT_TRUE (pumpUntil ([&] { return manager->getTasks().size() == 1 && allEnded(); }));
    auto task = manager->getTasks()[0];
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);

    // The source must be there before the retry is asked for, as the new run starts with the same
    // two places.
    ASSERT_TRUE (file ("late").replaceWithText ("now"));
    // The flag goes up before the message is posted. The manager reads it on arrival and takes it
    // down again, which the last check relies on.
    task->retry = true;
    task->fireCallbackAsync (&FerrinTask::Listener::retryRequested);
    ASSERT_TRUE (pumpUntil ([&] { return task->status.load() == FerrinTaskStatus::done; }));
    EXPECT_EQ (file ("copy").loadFileAsString(), "now");
    EXPECT_FALSE (task->retry.load());
}

TEST_F (FerrinManagerTest, ManagerLeavesItsTasksSoALaterRetryCallsNoDeadListener)
{
    // Two tasks for the two ways a manager leaves its tasks: `removed` by having its row taken
    // away, `kept` by the manager being destroyed.
    auto kept = addIdleTask();
    auto removed = addIdleTask();
    removed->status = FerrinTaskStatus::done;
    manager->removeTask (1);
    EXPECT_EQ (removed->listeners.size(), 0);

    manager.reset();
    EXPECT_EQ (kept->listeners.size(), 0);
    // Destroying the manager also stops the tasks it still lists.
    EXPECT_TRUE (kept->stop.load());
    kept->retry = true;
    kept->fireCallbackAsync (&FerrinTask::Listener::retryRequested);
    EXPECT_TRUE (ferrin::testing::deliverPostedMessages());
    EXPECT_TRUE (kept->retry.load()); // nobody listened
}

TEST_F (FerrinManagerTest, AFailedTaskIsListedWithItsReasonAndNeverGetsAJob)
{
    DeviceSimulator sim;
    // The device is there, so the absence of a job cannot be put down to a place that could not be
    // reached.
    registry.addSimulatedDevice (5, sim);
    const Locurl kit (5, "/samples", "Kit", true, 0);
    manager->addFailedTask (FerrinTaskType::copy, kit, Locurl::fromFile (file ("Kit")), "Could not list \"/samples/Kit\": The device did not answer");
    ASSERT_TRUE (pumpUntil ([&] { return manager->getTasks().size() == 1; }));
    auto task = manager->getTasks()[0];
    EXPECT_EQ (log.added.size(), 1u);
    EXPECT_EQ (task->getStatusText(), "Failed");
    EXPECT_EQ (task->getMessage(), "Could not list \"/samples/Kit\": The device did not answer");
    EXPECT_EQ (manager->getJobCount(), 0);

    // A retry (as the queue view asks for one) makes no job: the copy job would call a folder done.
    task->retry = true;
    task->fireCallbackAsync (&FerrinTask::Listener::retryRequested);
    EXPECT_TRUE (ferrin::testing::deliverPostedMessages());
    // The request is taken, so the flag goes down, although no job follows and the task stays
    // failed.
    EXPECT_FALSE (task->retry.load());
    EXPECT_EQ (manager->getJobCount(), 0);
    EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
    EXPECT_FALSE (file ("Kit").exists());

    manager->removeTask (0);
    EXPECT_TRUE (manager->getTasks().empty());
}

TEST_F (FerrinManagerTest, AddingClearsApplyToAllOnlyWhenNothingWaits)
{
    auto task = addIdleTask();
    // The flag below is global and shared with the import jobs. One waiting task is enough to keep
    // it through the next request.
    task->status = FerrinTaskStatus::waiting;
    importApplyToAll = true;
    addIdleTask();
    EXPECT_TRUE (importApplyToAll.load());

    task->status = FerrinTaskStatus::done;
    // With both earlier rows ended nothing waits any more, and the next request counts as the
    // start of a new batch.
    manager->getTasks()[1]->status = FerrinTaskStatus::done;
    addIdleTask();
    EXPECT_FALSE (importApplyToAll.load());
}

TEST_F (FerrinManagerTest, ALongBatchIsListedInOrderInSlices)
{
    // The batch comes while a task waits: the import dialog's "Apply to all" stays, also when
    // that task has ended before the last slice.
    auto waitingTask = addIdleTask();
    waitingTask->status = FerrinTaskStatus::waiting;
    importApplyToAll = true;

    // The first announcement outlasts an adding slice, as a long batch does: the rest is listed
    // after the message loop has had its turn.
    struct SlowFirst : FerrinManagerIfc::Listener
    {
        void taskAdded (std::shared_ptr<FerrinTask> task) override
        {
            // Only the first announcement is slow; with the first name stored, the later ones pass
            // straight through.
            if (names.isEmpty())
            {
                // Spins instead of pumping messages: it has to use up the slice's time without
                // letting the loop run anything else.
                for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (20); std::chrono::steady_clock::now() < end;)
                {
                }
                // The waiting task ends in the middle of the batch. Later slices then find it no
                // longer waiting and must still leave the flag alone.
                waiting->status = FerrinTaskStatus::done;
            }
            names.add (task->getName());
        }
        void taskRemoved (std::shared_ptr<FerrinTask>) override {}
        std::shared_ptr<FerrinTask> waiting;
        juce::StringArray names;
    } slow;
    slow.waiting = waitingTask;
    manager->addListener (&slow);

    constexpr int count = 200;
    juce::StringArray queued;
    for (int i = 0; i < count; ++i)
        queued.add ("t" + juce::String (i));
    // The join blocks the message thread, so the 200 tasks have been made before the first of them
    // can be listed.
    std::thread ([&] {
        for (const auto& name : queued)
            manager->addJob (FerrinTaskType::moveWithinMachine, Locurl (5, "/a", name, false, 0), {}, false);
    }).join();

    int listedWhenTheMarkerRan = -1;
    // Posted after the batch, so it runs behind the first slice. It sees the waiting task and the
    // one row the slow announcement left time for, which makes 2.
    juce::MessageManager::callAsync ([&] { listedWhenTheMarkerRan = static_cast<int> (manager->getTasks().size()); });
    ASSERT_TRUE (pumpUntil ([&] { return listedWhenTheMarkerRan >= 0; }));
    EXPECT_EQ (listedWhenTheMarkerRan, 2);

    ASSERT_TRUE (pumpUntil ([&] { return static_cast<int> (manager->getTasks().size()) == count + 1; }));
    EXPECT_EQ (slow.names, queued);
    // Row 0 is the task that was waiting, so entry i of the batch is in row i + 1.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ (manager->getTasks()[static_cast<size_t> (i + 1)]->getName(), queued[i]);
    EXPECT_TRUE (importApplyToAll.load());
    // The flag is global and would be carried into later tests. The listener must go too, as it
    // dies before the manager does.
    importApplyToAll = false;
    manager->removeListener (&slow);
}

// Queuing from the message thread made each task inside the call, its size by opening the file: a
// drop or a loop of 100,000 requests held the window some 2 s. Such requests are made when they
// are listed, in the listing's slices: the same tasks, in the same order.
TEST_F (FerrinManagerTest, RequestsFromTheMessageThreadAreMadeInTheListingsSlices)
{
    DeviceSimulator sim;
    registry.addSimulatedDevice (5, sim);
    int sized = 0;
    // This function is asked once for each task as it is made, so its count tells how many exist.
    // It answers true each time, and a plain int will do because its calls are expected on the
    // message thread only.
    manager = std::make_unique<FerrinManager> (registry, false, [&sized] (uint8_t, const juce::String&) {
        JUCE_ASSERT_MESSAGE_THREAD
        return ++sized > 0;
    });
    // The listener belonged to the manager just replaced and has to be added to the new one.
    manager->addListener (&log);

    constexpr int count = 2000;
    for (int i = 0; i < count; ++i)
        manager->addJob (FerrinTaskType::moveWithinMachine, Locurl::fromFile (file ("p" + juce::String (i) + ".prj")),
                         Locurl (5, "/projects", "", true, 0), false);
    // Checked before any message has been pumped: 2000 calls have returned and not one task has
    // been made.
    EXPECT_EQ (sized, 0) << "the tasks were made inside the queuing calls";
    EXPECT_EQ (manager->getTasksBeingListed(), count);

    ASSERT_TRUE (pumpUntil ([&] { return static_cast<int> (manager->getTasks().size()) == count; }));
    EXPECT_EQ (sized, count);
    EXPECT_EQ (manager->getTasksBeingListed(), 0);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (manager->getTasks()[static_cast<size_t> (i)]->getName(), "p" + juce::String (i) + ".prj");
}

// A loop queuing 100,000 requests on the message thread held it 70-230 ms, mostly in allocating a
// deque node for every few requests. A call there only appends its request to a block kept for
// them; the tasks and jobs are made in the message thread's listing slices, those of another
// thread's requests on that thread, and all are listed in the order the calls came.
TEST_F (FerrinManagerTest, ARequestFromTheMessageThreadOnlyAppendsAndTheSlicesMakeItLater)
{
    DeviceSimulator sim;
    registry.addSimulatedDevice (5, sim);
    // Atomic because the middle batch's tasks are made on another thread.
    std::atomic<int> sizedOnTheMessageThread { 0 }, sizedElsewhere { 0 }, jobsMadeElsewhere { 0 };
    manager = std::make_unique<FerrinManager> (
        registry, false,
        [&] (uint8_t, const juce::String&) {
            ++(juce::MessageManager::existsAndIsCurrentThread() ? sizedOnTheMessageThread : sizedElsewhere);
            return true;
        },
        [&] (int, std::shared_ptr<FerrinTask>, DeviceCollectionIfc&) {
            // The job maker counts calls from outside the message thread and returns no job. Tasks
            // are listed but nothing runs, so no job's own allocations disturb the counts.
            if (! juce::MessageManager::existsAndIsCurrentThread())
                ++jobsMadeElsewhere;
            return std::unique_ptr<FerrinJob>();
        });
    manager->addListener (&log);

    constexpr int perBatch = 3000;
    const auto requests = [&] (const juce::String& prefix) {
        std::vector<Locurl> sources;
        for (int i = 0; i < perBatch; ++i)
            sources.push_back (Locurl::fromFile (file (prefix + juce::String (i) + ".prj")));
        return sources;
    };
    const Locurl destination (5, "/projects", "", true, 0);
    const auto queueOnTheMessageThread = [&] (const std::vector<Locurl>& sources) {
        // The places are built beforehand, so the probe sees only what the queuing calls allocate.
        AllocationProbe probe;
        for (const auto& source : sources)
            manager->addJob (FerrinTaskType::moveWithinMachine, source, destination, false);
        return probe.allocations();
    };

    // The second batch comes from another thread between the two of the message thread, so its
    // tasks are made first and yet have to be listed in the middle.
    const auto first = requests ("m"), second = requests ("t"), third = requests ("n");
    const auto firstAllocations = queueOnTheMessageThread (first);
    std::thread ([&] {
        for (const auto& source : second)
            manager->addJob (FerrinTaskType::moveWithinMachine, source, destination, false);
    }).join();
    const auto thirdAllocations = queueOnTheMessageThread (third);
    EXPECT_EQ (sizedOnTheMessageThread.load(), 0) << "tasks were made inside the queuing calls";
    // The thread has been joined and nothing pumped: its 3000 tasks have been made on that thread,
    // while the first batch's are still bare requests.
    EXPECT_EQ (sizedElsewhere.load(), perBatch);
    // A block per 1024 requests and the list of blocks; the rest of the slack is for whatever the
    // process's other threads allocate meanwhile. A node per few requests made 750.
    EXPECT_LE (firstAllocations, size_t (30));
    EXPECT_LE (thirdAllocations, size_t (30));

    ASSERT_TRUE (pumpUntil ([&] { return static_cast<int> (manager->getTasks().size()) == 3 * perBatch; }));
    // Two batches of 3000 were queued on the message thread, so listing them makes 6000 tasks
    // there; the thread's own batch is not made a second time.
    EXPECT_EQ (sizedOnTheMessageThread.load(), 2 * perBatch);
    EXPECT_EQ (jobsMadeElsewhere.load(), 0);
    size_t row = 0;
    // The rows must follow the order of the calls, although the tasks were made in another.
    for (const auto* batch : { &first, &second, &third })
        for (const auto& source : *batch)
            ASSERT_EQ (manager->getTasks()[row++]->getName(), source.name) << "row " << row - 1;
}

TEST_F (FerrinManagerTest, TotalSizeIsWhatWillTravel)
{
    DeviceSimulator sim;
    registry.addSimulatedDevice (5, sim);
    // Says yes for the .prj names only, so the WAV below goes the other way, by its frames.
    manager = std::make_unique<FerrinManager> (registry, false, [] (uint8_t, const juce::String& name) { return name.endsWith (".prj"); });
    manager->addListener (&log);

    // Written with 32 bits, so its data takes 1000 x 2 x 4 = 8000 bytes. The expected 4000 is the
    // size at 16 bits and cannot be mistaken for the file's.
    ASSERT_TRUE (ferrin::testing::writeWavFile (file ("k.wav"), ferrin::testing::makeAudio (2, 1000, [] (int, int) { return 0.1f; }), 44100, 32));
    ASSERT_TRUE (file ("song.prj").replaceWithText (juce::String::repeatedString ("p", 1234)));
    ASSERT_TRUE (file ("other.prj").replaceWithText (juce::String::repeatedString ("q", 77)));

    struct Case
    {
        Locurl source;
        Locurl destination;
        uint64_t size;
    };
    // Besides the WAV, a project file counts with its length, 1234 or 77 bytes, a device file with
    // the 4321 its place carries, and a web address with 0.
    const Case cases[] = {
        { Locurl::fromFile (file ("k.wav")), Locurl (5, "/samples", "", true, 0), 2u * 1000u * 2u },
        { Locurl::fromFile (file ("k.wav")), Locurl::fromFile (file ("x")), 2u * 1000u * 2u },
        { Locurl::fromFile (file ("song.prj")), Locurl (5, "/projects", "", true, 0), 1234u },
        { Locurl::fromFile (file ("other.prj")), Locurl (9, "/projects", "", true, 0), 77u }, // no such device: file size
        { Locurl (5, "/samples", "s.wav", false, 4321), Locurl::fromFile (file ("y")), 4321u },
        { Locurl::fromString ("https://example.invalid/a.wav"), Locurl::fromFile (file ("z")), 0u },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source.toString());
        // Counts the announcements so far, so that back() below is this case's task and not the
        // one before. The kind makes no job that could change the size afterwards.
        const auto before = log.added.size();
        manager->addJob (FerrinTaskType::moveWithinMachine, c.source, c.destination, false);
        ASSERT_TRUE (pumpUntil ([&] { return log.added.size() > before; }));
        EXPECT_EQ (log.added.back()->totalSize.load(), c.size);
    }
}
} // namespace

namespace
{
// Jobs that log their runs; "gate" waits until the test opens the gate or the job should stop, and
// "flaky" fails its first run.
struct RunLog
{
    void add (const juce::String& name)
    {
        // The pool thread adds while the message thread polls. get() returns a copy under the same
        // lock, so the caller can compare it at leisure.
        const std::scoped_lock l (lock);
        runs.add (name);
    }
    juce::StringArray get()
    {
        const std::scoped_lock l (lock);
        return runs;
    }
    std::mutex lock;
    juce::StringArray runs;
    // Manual reset: once signalled the gate stays open, and later waits pass at once.
    juce::WaitableEvent gate { true };
    std::atomic<int> flakyRuns { 0 };
};

class LoggedJob : public FerrinJob
{
public:
    LoggedJob (std::shared_ptr<FerrinTask> t, RunLog& l) : FerrinJob (std::move (t)), log (l) {}
    bool prepare() override { return true; }
    bool doWork() override
    {
        const auto name = task->source.name;
        // Logged as the run starts, so runs that fail or are stopped are in the list too.
        log.add (name);
        setStatus (FerrinTaskStatus::inProgress, {});
        // Waits in steps of 20 ms, so that a stop is noticed even if the gate is never opened.
        if (name == "gate")
            while (! log.gate.wait (20))
                if (shouldStop())
                {
                    setStatus (FerrinTaskStatus::failed, "stopped");
                    return false;
                }
        // The first run raises the counter to 1 and fails; the second makes it 2 and goes on to
        // succeed. Other names never reach the counter.
        if (name == "flaky" && ++log.flakyRuns == 1)
        {
            setStatus (FerrinTaskStatus::failed, "first run fails");
            return false;
        }
        setStatus (FerrinTaskStatus::done, {});
        return true;
    }
    RunLog& log;
};

struct ManagerOrderTest : ::testing::Test
{
    void add (const juce::String& name) { manager.addJob (FerrinTaskType::copy, Locurl (5, "/a", name, false, 0), {}, false); }
    std::shared_ptr<FerrinTask> task (int index) { return manager.getTasks()[static_cast<size_t> (index)]; }

    // Declared before the manager, whose jobs refer to it, so it is still there while the manager
    // ends them.
    RunLog log;
    DeviceRegistryStandIn registry;
    // Takes the place of the real job maker, so each kind gives a job that only logs. Nothing is
    // copied and the device need not exist.
    FerrinManager manager { registry, false, {}, [this] (int, std::shared_ptr<FerrinTask> t, DeviceCollectionIfc&) {
                               return std::make_unique<LoggedJob> (std::move (t), log);
                           } };
};

TEST_F (ManagerOrderTest, RetryRunsBeforeEveryWaitingTaskButAfterTheRunningOne)
{
    add ("flaky");
    add ("gate");
    add ("b");
    add ("c");
    // "gate" now holds the pool thread, so whatever is queued or retried stays in line until the
    // test opens it.
    ASSERT_TRUE (pumpUntil ([&] { return log.get() == juce::StringArray { "flaky", "gate" }; }));
    ASSERT_TRUE (pumpUntil ([&] { return task (0)->status.load() == FerrinTaskStatus::failed; }));

    task (0)->retry = true;
    task (0)->fireCallbackAsync (&FerrinTask::Listener::retryRequested);
    EXPECT_TRUE (ferrin::testing::deliverPostedMessages());
    // The retry request has been handled, but it waits for the running job instead of starting
    // beside it.
    EXPECT_EQ (log.get(), (juce::StringArray { "flaky", "gate" }));

    log.gate.signal();
    ASSERT_TRUE (pumpUntil ([&] { return log.get().size() == 5; }));
    // The second "flaky" stands ahead of "b" and "c", which were queued long before the retry.
    EXPECT_EQ (log.get(), (juce::StringArray { "flaky", "gate", "flaky", "b", "c" }));
    EXPECT_TRUE (pumpUntil ([&] { return task (0)->status.load() == FerrinTaskStatus::done; }));
}

TEST_F (ManagerOrderTest, ClearAllTwiceEmptiesTheQueueWhileAJobIsFinishing)
{
    add ("gate");
    add ("b");
    add ("c");
    ASSERT_TRUE (pumpUntil ([&] { return manager.getTasks().size() == 3 && task (0)->status.load() == FerrinTaskStatus::inProgress; }));
    // Kept because the second clearAll takes the row away while the job is still at work; its
    // message can then only be read from here.
    auto running = task (0);

    // The first call only cancels: the running task gets its stop flag, the two waiting ones fail
    // at once, and the three rows stay.
    manager.clearAll();
    EXPECT_EQ (manager.getTasks().size(), 3u);
    EXPECT_TRUE (running->stop.load());
    EXPECT_EQ (task (1)->getStatusText(), "Cancelled");

    // Now each row has its stop set, so they go, including that of the job still ending.
    manager.clearAll();
    EXPECT_TRUE (manager.getTasks().empty());
    EXPECT_EQ (running->listeners.size(), 0);

    // The running job notices the stop; the cancelled ones never run.
    EXPECT_TRUE (pumpUntil ([&] { return manager.getJobCount() == 0 && running->getMessage() == "stopped"; }));
    EXPECT_EQ (log.get(), (juce::StringArray { "gate" }));
}

TEST_F (ManagerOrderTest, CancelledJobsThatNeverStartedAreReleasedAtOnce)
{
    add ("gate");
    for (int i = 0; i < 50; ++i)
        add ("copy " + juce::String (i));
    ASSERT_TRUE (pumpUntil ([&] { return manager.getTasks().size() == 51 && task (0)->status.load() == FerrinTaskStatus::inProgress; }));
    EXPECT_EQ (manager.getJobCount(), 51);

    // "Cancel all": each waiting task is cancelled and its job goes at once; the running one stays
    // until it has noticed.
    manager.clearAll();
    EXPECT_EQ (manager.getJobCount(), 1);
    for (int i = 1; i <= 50; ++i)
        EXPECT_EQ (task (i)->getStatusText(), "Cancelled");

    // The running job already has its stop set and may end by that or by the gate. Either way it
    // is freed, and the job count comes down to 0.
    log.gate.signal();
    EXPECT_TRUE (pumpUntil ([&] { return manager.getJobCount() == 0; }));
    EXPECT_EQ (log.get(), (juce::StringArray { "gate" }));

    // A retry of a cancelled task makes a new job that runs.
    task (7)->stop = false;
    task (7)->retry = true;
    task (7)->fireCallbackAsync (&FerrinTask::Listener::retryRequested);
    EXPECT_TRUE (pumpUntil ([&] { return task (7)->status.load() == FerrinTaskStatus::done && manager.getJobCount() == 0; }));
    EXPECT_EQ (log.get(), (juce::StringArray { "gate", "copy 6" }));
}

// Tasks a planning thread has made but the message thread has not listed yet: the user pressing
// Clear all has not seen them, and none may run after the press. They used to be listed and run.
TEST_F (ManagerOrderTest, ClearAllDropsTasksMadeButNotListedYet)
{
    // The join keeps the message loop from running, so 20 planned tasks and the failed one, 21 in
    // all, are still unlisted when the queue is cleared.
    std::thread ([&] {
        for (int i = 0; i < 20; ++i)
            add ("planned " + juce::String (i));
        manager.addFailedTask (FerrinTaskType::copy, Locurl (5, "/a", "failed", false, 0), {}, "why");
    }).join();
    ASSERT_EQ (manager.getTasksBeingListed(), 21);

    manager.clearAll();
    // Queued after the clear and so not covered by it: dropping the pending tasks must not swallow
    // requests that come later.
    add ("after the press");
    EXPECT_TRUE (pumpUntil ([&] { return manager.getTasks().size() == 1 && manager.getJobCount() == 0; }));
    EXPECT_EQ (task (0)->source.name, "after the press");
    EXPECT_EQ (log.get(), (juce::StringArray { "after the press" }));
}
} // namespace

namespace
{
// A FLAC of two seconds of stereo noise declaring about eleven hours: little enough for what its
// size could hold, so it is read, mostly as silence, for many seconds.
juce::MemoryBlock flacDeclaringHours()
{
    // The fixed seed gives the same noise in each run. Noise hardly compresses, which keeps the
    // file large for its two seconds.
    juce::Random random (11);
    const auto noise = ferrin::testing::makeAudio (2, 96000, [&] (int, int) { return random.nextFloat() - 0.5f; });
    // 96000 frames at 48000 a second are the 2 real seconds; the declared 2,000,000,000 frames are
    // about 41,667 seconds.
    return ferrin::testing::makeFlacDeclaring (noise, 48000, 2000000000);
}
} // namespace

// A sum or split of a file declaring hours read it to the end whatever the user did: Cancel did not
// stop it, and quitting waited for it. Both now end soon after they ask (the bounds are generous:
// the whole read takes tens of seconds).
TEST_F (FerrinManagerTest, ASumOrSplitOfHoursStopsOnCancelAndOnQuit)
{
    const auto bytes = flacDeclaringHours();
    const auto source = file ("long.flac");
    ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));

    for (const auto kind : { FerrinTaskType::sumChannels, FerrinTaskType::splitChannels })
    {
        SCOPED_TRACE (kind);
        manager->addJob (kind, Locurl::fromFile (source), {}, false);
        // In the second round the list still holds the first round's failed task. The wait ends
        // only when the last row is in progress, which is then the new one.
        ASSERT_TRUE (pumpUntil ([&] { return ! manager->getTasks().empty() && manager->getTasks().back()->status.load() == FerrinTaskStatus::inProgress; }));
        const auto task = manager->getTasks().back();
        // The task is running, so this only sets its stop flag; the failed status awaited next has
        // to come from the job itself.
        manager->removeTask (static_cast<int> (manager->getTasks().size()) - 1);
        EXPECT_TRUE (pumpUntil ([&] { return task->status.load() == FerrinTaskStatus::failed; }, 10000));
        EXPECT_EQ (task->getMessage(), "Cancelled");
    }

    manager->addJob (FerrinTaskType::sumChannels, Locurl::fromFile (source), {}, false);
    ASSERT_TRUE (pumpUntil ([&] { return manager->getTasks().back()->status.load() == FerrinTaskStatus::inProgress; }));
    const auto quitStarted = std::chrono::steady_clock::now();
    // Destroying the manager waits for its running job, so the time measured here is how long that
    // job takes to notice.
    manager.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - quitStarted, std::chrono::seconds (10));
    manager = std::make_unique<FerrinManager> (registry, false);
    // Only the source is left: neither the cancelled jobs nor the one cut off by the quit leave a
    // partial result behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
