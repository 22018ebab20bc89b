#include "testing/job_runner.h"

#include <atomic>
#include <memory>

#include <juce_events/juce_events.h>

#include "testing/message_pump.h"

namespace ferrin::testing
{
JobRunner::JobRunner() = default;

JobRunner::~JobRunner()
{
    // Without a limit: the pool's own destructor would kill a job that is still running.
    pool.removeAllJobs (false, -1);

    // The pool's destructor also gives an idle thread only half a second to wake and leave before
    // it kills it, which a loaded machine running sanitized tests can exceed. Its one thread leaves
    // by itself after this job instead, so the destructor finds it gone.
    std::atomic<juce::Thread*> poolThread { nullptr };
    pool.addJob ([&poolThread] {
        auto* thread = juce::Thread::getCurrentThread();
        thread->signalThreadShouldExit();
        poolThread = thread;
    });
    while (poolThread == nullptr || poolThread.load()->isThreadRunning())
        juce::Thread::sleep (1);
}

void JobRunner::start (juce::ThreadPoolJob& job)
{
    pool.addJob (&job, false);
}

bool JobRunner::waitForEnd (juce::ThreadPoolJob& job, int timeoutMs)
{
    if (! pumpUntil ([&] { return ! pool.contains (&job); }, timeoutMs))
        return false;
    return deliverPostedMessages (timeoutMs);
}

bool JobRunner::run (juce::ThreadPoolJob& job, int timeoutMs)
{
    start (job);
    return waitForEnd (job, timeoutMs);
}

bool deliverPostedMessages (int timeoutMs)
{
    // The message queue is first in, first out: once the marker arrives, everything posted before
    // it has been delivered.
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    if (! juce::MessageManager::callAsync ([arrived] { *arrived = true; }))
        return false;
    return pumpUntil ([&] { return arrived->load(); }, timeoutMs);
}
} // namespace ferrin::testing
