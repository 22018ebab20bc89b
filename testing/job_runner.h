#pragma once

// Runs jobs as the job manager does: on a one-thread PatientThreadPool that does not delete them.
// Call from the message thread (the test's main thread); the waits pump the message loop, so the
// task's listener calls are delivered while the job runs.
//
//     auto task = std::make_shared<FerrinTask> (FerrinTaskType::copy, source, destination, 0, false, false);
//     TaskListenerLog log (task);                 // records every listener call (task_listener_log.h)
//     auto job = createJob (task->type, task, registry);
//     JobRunner runner;
//     ASSERT_TRUE (runner.run (*job));            // returns once the job has ended and every
//                                                 // listener call it posted has been delivered
//     EXPECT_EQ (task->status, FerrinTaskStatus::done);
//
// To act while a job runs: start (job), do something, then waitForEnd (job). The runner must outlive
// the jobs it started; its destructor waits for a running job to end.

#include <juce_core/juce_core.h>

#include "jobs/patient_thread_pool.h"
#include "testing/message_pump.h"

namespace ferrin::testing
{
class JobRunner
{
public:
    JobRunner();
    ~JobRunner();

    // Queues the job and returns at once.
    void start (juce::ThreadPoolJob& job);
    // Pumps the message loop until the job has left the pool and every call posted to the message
    // thread until then has been delivered. False when the limit passed first.
    bool waitForEnd (juce::ThreadPoolJob& job, int timeoutMs = hangBoundMs);
    bool run (juce::ThreadPoolJob& job, int timeoutMs = hangBoundMs);

    PatientThreadPool& getPool() { return pool; }

private:
    PatientThreadPool pool { 1 };
};

// Delivers every message posted to the message thread so far (listener calls from any thread
// included), pumping the loop until a marker posted after them has arrived.
bool deliverPostedMessages (int timeoutMs = hangBoundMs);
} // namespace ferrin::testing
