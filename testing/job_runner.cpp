#include "testing/job_runner.h"

#include <atomic>
#include <memory>

#include <juce_events/juce_events.h>

#include "jobs/task_call_delivery.h"
#include "testing/message_pump.h"

namespace ferrin::testing
{
JobRunner::JobRunner() = default;

JobRunner::~JobRunner()
{
    // A running job ends as it would unasked; the pool then lets its thread go without killing it.
    pool.removeAllJobs (false, -1);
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
    // it has been delivered, except the rest of a batch of task calls that gave the loop back after
    // its slice; those are counted.
    const auto taskCalls = TaskCallDelivery::getQueuedCount();
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    if (! juce::MessageManager::callAsync ([arrived] { *arrived = true; }))
        return false;
    return pumpUntil ([&] { return arrived->load() && TaskCallDelivery::getSettledCount() >= taskCalls; }, timeoutMs);
}
} // namespace ferrin::testing
