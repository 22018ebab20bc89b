/*
 * Exercises a task's initial state, the name and status text it derives, and how its listener
 * calls are delivered. The state tests build a task and read it straight back, with no message
 * loop involved. The listener tests queue calls through fireCallbackAsync, in two cases from a
 * second thread, and nothing reaches a listener until the test thread pumps messages. Those tests
 * therefore follow a fixed order: register the listener, post, join any posting thread, deliver,
 * then compare.
 */
#include <thread>

#include <gtest/gtest.h>

#include "jobs/ferrin_task.h"
#include "testing/job_runner.h"
#include "testing/message_pump.h"
#include "testing/task_listener_log.h"

using ferrin::testing::TaskCall;
using ferrin::testing::TaskListenerLog;

namespace
{
// Leaves the total size at 0 and both flags false, so tests built on this helper depend only on
// the type and the two locations.
std::shared_ptr<FerrinTask> makeTask (int type, Locurl source, Locurl destination = {})
{
    return std::make_shared<FerrinTask> (type, std::move (source), std::move (destination), 0, false, false);
}
} // namespace

TEST (FerrinTask, StartsAsANewTask)
{
    // The size and both flags differ from what makeTask passes, so a constructor that dropped one
    // of them would fail the checks below.
    const auto task = std::make_shared<FerrinTask> (FerrinTaskType::osUpgrade, Locurl (1, "/tmp", "os.syx", false, 0),
                                                    Locurl (5, "/", "", true, 0), 1234, true, true);
    EXPECT_EQ (task->status, FerrinTaskStatus::created);
    EXPECT_EQ (task->totalSize, 1234u);
    EXPECT_TRUE (task->osUpgradeNeedsConfirm);
    EXPECT_TRUE (task->multipleSelection);
    EXPECT_FALSE (task->stop);
    EXPECT_FALSE (task->retry);
    EXPECT_FALSE (task->customName.has_value());
    EXPECT_EQ (task->getMessage(), "");
    EXPECT_EQ (task->progress, 0.0f);
    EXPECT_EQ (task->getStatusText(), "Waiting");
}

TEST (FerrinTask, NameByKindSourceAndCustomName)
{
    const Locurl deviceFolder (5, "/samples/drums", "", true, 0);
    const Locurl deviceFile (5, "/samples", "kick.wav", false, 100);
    // Has a size but neither a file name nor the folder flag, so there is nothing to show and the
    // expected name is empty.
    const Locurl deviceSlotWithSize (5, "/projects/3", "", false, 2048);
    const Locurl computerFile (1, "/home/me", "snare.wav", false, 0);

    // The name depends on the task type as well as the source. Copy, move and emptyFolder show a
    // device folder as its path with a closing slash, while remove gives an empty name for the
    // same folder. A file gives its bare file name, and a folder on location 1 gives an empty name
    // even for copy.
    const struct
    {
        int type;
        Locurl source;
        const char* name;
    } cases[] = {
        { FerrinTaskType::copy, deviceFolder, "/samples/drums/" },
        { FerrinTaskType::move, deviceFolder, "/samples/drums/" },
        { FerrinTaskType::emptyFolder, deviceFolder, "/samples/drums/" },
        { FerrinTaskType::remove, deviceFolder, "" },
        { FerrinTaskType::copy, deviceFile, "kick.wav" },
        { FerrinTaskType::remove, deviceFile, "kick.wav" },
        { FerrinTaskType::backup, deviceSlotWithSize, "" },
        { FerrinTaskType::copy, computerFile, "snare.wav" },
        { FerrinTaskType::remove, computerFile, "snare.wav" },
        { FerrinTaskType::copy, Locurl (1, "/home/me", "", true, 0), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source.toDeviceUrl() + " kind " + juce::String (c.type));
        const auto task = makeTask (c.type, c.source);
        EXPECT_EQ (task->getName(), juce::String (c.name));
        // Set twice to show that a later custom name replaces an earlier one, and that it wins
        // over the derived name even where that is empty.
        task->setName ("first");
        task->setName ("my name");
        EXPECT_EQ (task->getName(), "my name");
    }
}

TEST (FerrinTask, StatusTextsAndCancelled)
{
    // Only 1 to 4 have texts of their own. Values on either side, such as -1 and 5, fall back to
    // the text for 0.
    const std::pair<int, const char*> texts[] = { { -1, "Waiting" }, { 0, "Waiting" }, { 1, "Preparing" }, { 2, "In Progress" }, { 3, "Done" }, { 4, "Failed" }, { 5, "Waiting" }, { -2, "Waiting" } };
    for (const auto& [status, text] : texts)
    {
        const auto task = makeTask (FerrinTaskType::copy, {});
        task->status = status;
        EXPECT_EQ (FerrinTaskStatus::toText (status), text);
        EXPECT_EQ (task->getStatusText(), text);
        // The stop flag outranks the status: a task at 3 reads "Done" before this line and
        // "Cancelled" after it.
        task->stop = true;
        EXPECT_EQ (task->getStatusText(), "Cancelled") << status;
    }
}

TEST (FerrinTask, CallsFromAnotherThreadArriveInPostingOrder)
{
    auto task = makeTask (FerrinTaskType::copy, {});
    TaskListenerLog log (task);
    // Must list the calls in the same order as members below, since one is the expected log and
    // the other is what gets posted. Having finished in the middle also shows that calls posted
    // after it still arrive.
    const std::vector<TaskCall> pattern { TaskCall::statusChanged, TaskCall::progressChanged, TaskCall::speedChanged,
                                          TaskCall::finished, TaskCall::timeLeftChanged, TaskCall::retryRequested };
    const FerrinTask::ListenerCall members[] = { &FerrinTask::Listener::statusChanged, &FerrinTask::Listener::progressChanged,
                                                 &FerrinTask::Listener::speedChanged, &FerrinTask::Listener::finished,
                                                 &FerrinTask::Listener::timeLeftChanged, &FerrinTask::Listener::retryRequested };
    constexpr int rounds = 300;
    std::atomic<int> refused { 0 };
    std::thread poster ([&] {
        for (int i = 0; i < rounds; ++i)
            for (auto member : members)
                if (! task->fireCallbackAsync (member))
                    ++refused;
    });
    // Deliver while the other thread still posts.
    ferrin::testing::pumpUntil ([&] { return log.entries().size() >= pattern.size() * rounds; });
    // Once the thread is joined no more calls can be posted, so the delivery below drains whatever
    // is left and refused can be read without a race.
    poster.join();
    ASSERT_TRUE (ferrin::testing::deliverPostedMessages());

    EXPECT_EQ (refused, 0);
    std::vector<TaskCall> expected;
    for (int i = 0; i < rounds; ++i)
        expected.insert (expected.end(), pattern.begin(), pattern.end());
    // Compares the whole sequence, 300 rounds of 6 calls or 1800 entries, so a lost, doubled or
    // swapped call fails.
    EXPECT_EQ (log.calls(), expected);
}

TEST (FerrinTask, APostedCallKeepsItsTaskAlive)
{
    struct Observer : FerrinTask::Listener
    {
        void statusChanged (std::shared_ptr<FerrinTask> t) override
        {
            ++calls;
            nameSeen = t->getName();
        }
        int calls = 0;
        juce::String nameSeen;
    } observer;

    auto task = makeTask (FerrinTaskType::copy, Locurl (5, "/samples", "kept.wav", false, 1));
    task->listeners.add (&observer);
    // Observes the task's lifetime without extending it, which a second shared_ptr would do.
    std::weak_ptr<FerrinTask> watch = task;

    // Posted from a pool thread, then every other holder lets go before delivery.
    std::thread poster ([t = task] { t->fireCallbackAsync (&FerrinTask::Listener::statusChanged); });
    // Joining ends the lambda's own copy of the task. After the reset below, the queued call is
    // the one owner left, which is why the task must still exist before delivery.
    poster.join();
    task.reset();
    EXPECT_FALSE (watch.expired());

    ASSERT_TRUE (ferrin::testing::deliverPostedMessages());
    EXPECT_EQ (observer.calls, 1);
    EXPECT_EQ (observer.nameSeen, "kept.wav");
    // Delivery has to release the queued reference too, otherwise each posted call would leak its
    // task.
    EXPECT_TRUE (watch.expired());
}

TEST (FerrinTask, CallsPostedOnTheMessageThreadAreAsynchronousToo)
{
    auto task = makeTask (FerrinTaskType::copy, {});
    TaskListenerLog log (task);
    EXPECT_TRUE (task->fireCallbackAsync (&FerrinTask::Listener::finished));
    // An entry here would mean the call ran inside fireCallbackAsync. Callers on the message
    // thread can rely on listeners not being re-entered while they post.
    EXPECT_TRUE (log.entries().empty());
    ASSERT_TRUE (ferrin::testing::deliverPostedMessages());
    EXPECT_EQ (log.calls(), std::vector<TaskCall> { TaskCall::finished });
}
