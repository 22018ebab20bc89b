/*
 * Checks how a job's two steps, a stop request or an exception turn into statuses and listener
 * calls. ScriptedJob takes its steps from the test as functions, JobRunner runs it on a pool
 * thread, and TaskListenerLog keeps the calls the task posts to the message thread; a run returns
 * with these delivered, so the log can be read right after it. The job runs prepare and then
 * doWork, looks for a stop before each, and confirms success only at the end. Job and task each
 * keep a status of their own, and the tests check both because a cancel or a throw can make them
 * differ.
 */
#include <atomic>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "jobs/ferrin_job.h"
#include "testing/job_runner.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/task_listener_log.h"

using ferrin::testing::JobRunner;
using ferrin::testing::TaskCall;
using ferrin::testing::TaskListenerLog;

namespace
{
// A job whose two steps are given by the test.
class ScriptedJob : public FerrinJob
{
public:
    using FerrinJob::FerrinJob;

    // The default steps form a run that succeeds. A test replaces only the step it is about, and
    // must do so before the job starts, since the pool thread reads these functions.
    std::function<bool (ScriptedJob&)> onPrepare = [] (ScriptedJob& j) {
        j.setStatus (FerrinTaskStatus::preparing, "Preparing");
        return true;
    };
    std::function<bool (ScriptedJob&)> onWork = [] (ScriptedJob& j) {
        j.setStatus (FerrinTaskStatus::inProgress, {});
        j.setStatus (FerrinTaskStatus::done, {});
        return true;
    };
    // Atomic because the steps count on the pool thread while the test reads on its own.
    std::atomic<int> prepareCalls { 0 };
    std::atomic<int> workCalls { 0 };

protected:
    bool prepare() override
    {
        // Counted before the script is called, so a step that throws counts as well.
        ++prepareCalls;
        return onPrepare (*this);
    }
    bool doWork() override
    {
        ++workCalls;
        return onWork (*this);
    }
};

std::shared_ptr<FerrinTask> deviceFileTask (const juce::String& name)
{
    return std::make_shared<FerrinTask> (FerrinTaskType::copy, Locurl (5, "/s", name, false, 1), Locurl(), 0, false, false);
}

struct FerrinJobTest : ::testing::Test
{
    FerrinJobTest()
    {
        job = std::make_unique<ScriptedJob> (task);
        // The log is made before the job and so catches the waiting status the constructor posts.
        // It must be delivered before the clear, or it would turn up in the middle of a test's
        // expected calls.
        EXPECT_TRUE (ferrin::testing::deliverPostedMessages());
        log.clear(); // the constructor's own status 0
    }

    std::shared_ptr<FerrinTask> task = std::make_shared<FerrinTask> (FerrinTaskType::copy,
                                                                     Locurl (5, "/samples", "kick.wav", false, 10),
                                                                     Locurl (1, "/tmp", "", true, 0),
                                                                     10, false, false);
    TaskListenerLog log { task };
    std::unique_ptr<ScriptedJob> job;
    // Declared last and so destroyed first, while the job it may have run still exists.
    JobRunner runner;
};

using C = TaskCall;
using Calls = std::vector<TaskCall>;
} // namespace

TEST_F (FerrinJobTest, MakingAJobPutsTheTaskIntoWaiting)
{
    const auto other = deviceFileTask ("a.wav");
    TaskListenerLog otherLog (other);
    EXPECT_EQ (other->status, FerrinTaskStatus::created);
    ScriptedJob made (other);
    // The status changes inside the constructor, while the listener's call is only posted: the log
    // has it after the messages are delivered.
    EXPECT_EQ (other->status, FerrinTaskStatus::waiting);
    EXPECT_EQ (made.getStatus(), FerrinTaskStatus::waiting);
    EXPECT_EQ (made.getJobName(), "a.wav");
    ASSERT_TRUE (ferrin::testing::deliverPostedMessages());
    EXPECT_EQ (otherLog.calls(), Calls { C::statusChanged });
}

TEST_F (FerrinJobTest, ANormalRunConfirmsTheSuccess)
{
    ASSERT_TRUE (runner.run (*job));
    // prepare's status 1, finished, doWork's 2 and 3, finished, and runJob's 3 once more.
    EXPECT_EQ (log.calls(), (Calls { C::statusChanged, C::finished, C::statusChanged, C::statusChanged, C::finished, C::statusChanged }));
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (job->getStatus(), FerrinTaskStatus::done);
    EXPECT_EQ (task->getStatusText(), "Done");
}

TEST_F (FerrinJobTest, AThrowAfterStatusTwoFailsTheTaskAndKeepsTheMessage)
{
    ferrin::testing::ScopedLogCapture capture;
    job->onWork = [] (ScriptedJob& j) -> bool {
        j.setStatus (FerrinTaskStatus::inProgress, "Copying kick.wav");
        throw std::runtime_error ("disk on fire");
    };
    ASSERT_TRUE (runner.run (*job));
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    // The failure is written to the task alone. The job keeps the status its step had reached, so
    // whoever needs the outcome must ask the task.
    EXPECT_EQ (job->getStatus(), FerrinTaskStatus::inProgress);
    EXPECT_EQ (task->getMessage(), "Copying kick.wav");
    EXPECT_TRUE (capture.contains (spdlog::level::err, "Ferrin job runJob exception: disk on fire"));
    // Prepare gives the first pair and the step's own status the third call. The last two come
    // from the handling of the exception, and no confirming call follows.
    EXPECT_EQ (log.calls(), (Calls { C::statusChanged, C::finished, C::statusChanged, C::statusChanged, C::finished }));
    EXPECT_EQ (log.entries().back().status, FerrinTaskStatus::failed);
}

TEST_F (FerrinJobTest, AThrowFromPrepareOrOfAnyTypeFailsTheTaskAndThePoolGoesOn)
{
    ferrin::testing::ScopedLogCapture capture;
    // An int has no what() to log, so this goes through the handler for other types and is logged
    // as an unknown exception.
    job->onPrepare = [] (ScriptedJob&) -> bool { throw 42; };
    ASSERT_TRUE (runner.run (*job));
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_EQ (job->workCalls, 0);
    EXPECT_TRUE (capture.contains (spdlog::level::err, "Ferrin job runJob exception: unknown exception"));
    // The step threw before it set a status, so both calls belong to the failure.
    EXPECT_EQ (log.calls(), (Calls { C::statusChanged, C::finished }));

    // The pool thread survived: the next job runs.
    const auto next = deviceFileTask ("b.wav");
    ScriptedJob nextJob (next);
    ASSERT_TRUE (runner.run (nextJob));
    EXPECT_EQ (next->status, FerrinTaskStatus::done);
}

TEST_F (FerrinJobTest, ACancelBeforeTheStartFiresNothing)
{
    // Set before the pool sees the job, so neither step is entered. The text "Cancelled" then
    // comes from the flag, as the task's status is still waiting.
    task->stop = true;
    ASSERT_TRUE (runner.run (*job));
    EXPECT_EQ (job->prepareCalls, 0);
    EXPECT_TRUE (log.entries().empty());
    EXPECT_EQ (task->status, FerrinTaskStatus::waiting);
    EXPECT_EQ (task->getStatusText(), "Cancelled");
    // Ended, so that the manager frees it; the task keeps what the cancel gave it.
    EXPECT_EQ (job->getStatus(), FerrinTaskStatus::failed);
}

TEST_F (FerrinJobTest, ACancelDuringPrepareSkipsTheWork)
{
    job->onPrepare = [this] (ScriptedJob& j) {
        j.setStatus (FerrinTaskStatus::preparing, "Preparing");
        // The step still returns true, so only a look at the flag between the two steps can keep
        // the work from starting.
        task->stop = true;
        return true;
    };
    ASSERT_TRUE (runner.run (*job));
    EXPECT_EQ (job->workCalls, 0);
    // The row is told: a task left "Preparing" could be neither retried nor removed.
    EXPECT_EQ (log.calls(), (Calls { C::statusChanged, C::finished, C::statusChanged, C::finished }));
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "Cancelled");
    EXPECT_EQ (task->getStatusText(), "Cancelled");
    EXPECT_EQ (job->getStatus(), FerrinTaskStatus::failed);
}

TEST_F (FerrinJobTest, ThePoolsExitRequestStopsTheJobToo)
{
    std::atomic<bool> inPrepare { false };
    job->onPrepare = [&] (ScriptedJob& j) {
        inPrepare = true;
        // Runs on the pool thread and holds the job inside prepare until the exit request comes.
        // It then returns true, which would lead on to the work if the request were not looked at
        // again.
        return ferrin::testing::waitUntil ([&] { return j.shouldStop(); });
    };
    runner.start (*job);
    // The request must meet the job inside prepare. Sent earlier, it would test a stop before the
    // start instead.
    ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return inPrepare.load(); }));
    // Shows that the pool's request alone ends the job, without the user's flag.
    EXPECT_FALSE (task->stop);
    job->signalJobShouldExit();
    ASSERT_TRUE (runner.waitForEnd (*job));
    EXPECT_EQ (job->workCalls, 0);
    // This prepare sets no status, so the first call is just its finish; the pair after it is the
    // failure.
    EXPECT_EQ (log.calls(), (Calls { C::finished, C::statusChanged, C::finished }));
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
}

TEST_F (FerrinJobTest, APrepareThatRefusesEndsTheJob)
{
    job->onPrepare = [] (ScriptedJob& j) {
        j.setStatus (FerrinTaskStatus::failed, "No real location to copy from");
        return false;
    };
    ASSERT_TRUE (runner.run (*job));
    EXPECT_EQ (job->workCalls, 0);
    // A refusal brings no further status, so the reason the step gave stays in the row.
    EXPECT_EQ (log.calls(), (Calls { C::statusChanged, C::finished }));
    EXPECT_EQ (task->getMessage(), "No real location to copy from");
    EXPECT_EQ (task->getStatusText(), "Failed");
}

TEST_F (FerrinJobTest, AWorkStepThatEndsWithoutSuccessIsNotConfirmed)
{
    // Success needs both a true result and the status done. The first two cases each lack one of
    // them, and the third lacks both.
    const struct
    {
        bool result;
        int finalStatus;
    } cases[] = { { false, FerrinTaskStatus::done },
                  { true, FerrinTaskStatus::inProgress },
                  { false, FerrinTaskStatus::failed } };
    for (const auto& c : cases)
    {
        const auto t = deviceFileTask ("a.wav");
        ScriptedJob j (t);
        TaskListenerLog l (t);
        // The new job's waiting status may still be on its way, so it is delivered and dropped
        // before the run.
        ASSERT_TRUE (ferrin::testing::deliverPostedMessages());
        l.clear();
        j.onWork = [c] (ScriptedJob& self) {
            self.setStatus (c.finalStatus, {});
            return c.result;
        };
        ASSERT_TRUE (runner.run (j));
        // One pair for prepare and one for the work. A confirmed run would end with one more
        // statusChanged.
        EXPECT_EQ (l.calls(), (Calls { C::statusChanged, C::finished, C::statusChanged, C::finished }));
        EXPECT_EQ (t->status, c.finalStatus);
    }
}

TEST_F (FerrinJobTest, AProgressRecordFiresFourCalls)
{
    // The values fit together: 2000 bytes at 1000 a second take 2 seconds, and 2 of 2 + 6 seconds
    // is the quarter done. Five values go in, but only four calls come out.
    job->setProgress ({ 0.25f, 1000.0f, 2.0f, 6.0f, 2000 });
    ASSERT_TRUE (ferrin::testing::deliverPostedMessages());
    EXPECT_EQ (log.calls(), (Calls { C::progressChanged, C::speedChanged, C::progressChanged, C::timeLeftChanged }));
    EXPECT_EQ (task->progress, 0.25f);
    EXPECT_EQ (task->speed, 1000.0f);
    EXPECT_EQ (task->elapsed, 2.0f);
    EXPECT_EQ (task->timeLeft, 6.0f);
    EXPECT_EQ (task->totalSize, 10u); // bytes done are not stored
}

// A step may report the whole done before the failure comes (a check after the transfer, the last
// folder of a delete): a failed row never shows a full bar, but the furthest point short of it.
TEST_F (FerrinJobTest, AFailedTaskNeverShowsTheWholeDone)
{
    const struct
    {
        const char* name;
        std::vector<float> reported;
        // The highest reported value below 1, or 0 if there was none: 0.25, 0.5, 1 shows 0.5, and
        // a lone 1 shows 0.
        float shown;
    } cases[] = {
        { "whole done, then failed", { 0.25f, 0.5f, 1.0f }, 0.5f },
        { "whole done at once, then failed", { 1.0f }, 0.0f },
        { "failed part-way", { 0.25f, 0.75f }, 0.75f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto t = deviceFileTask ("a.wav");
        ScriptedJob j (t);
        j.onWork = [&c] (ScriptedJob& self) {
            self.setStatus (FerrinTaskStatus::inProgress, {});
            for (const auto value : c.reported)
            {
                norvane::midi_rpc::ProgressInfo info;
                info.progress = value;
                self.setProgress (info);
            }
            // Comes after the last report, so the bar has to be taken back from a whole that was
            // already reported.
            self.setStatus (FerrinTaskStatus::failed, "Verification failed");
            return false;
        };
        ASSERT_TRUE (runner.run (j));
        EXPECT_EQ (t->getStatusText(), "Failed");
        EXPECT_FLOAT_EQ (t->progress.load(), c.shown);
    }
}
