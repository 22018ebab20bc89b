#include "jobs/message_thread_slices.h"

#include "base/thread_checks.h"
#include "base/thread_cpu_time.h"

MessageThreadSlices::~MessageThreadSlices()
{
    cancelPendingUpdate();
}

void MessageThreadSlices::run (size_t count, std::function<void (size_t)> step, std::function<void()> finished)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    runs.push_back ({ count, 0, std::move (step), std::move (finished) });
    // A run asked for from inside a step joins the slice that is running.
    if (! inSlice)
        runSlice();
}

void MessageThreadSlices::runSlice()
{
    const juce::ScopedValueSetter<bool> running (inSlice, true);
    const auto end = juce::Time::getMillisecondCounterHiRes() + sliceMs;
    const auto cpuAtStart = callingThreadCpuMs();
    size_t steps = 0;
    const auto sliceIsOver = [&] {
        return juce::Time::getMillisecondCounterHiRes() >= end && (steps >= minimumSteps || callingThreadCpuMs() - cpuAtStart >= sliceMs);
    };
    while (! runs.empty())
    {
        // A step may start another run, which goes to the back: the front stays in place.
        if (runs.front().next < runs.front().count)
        {
            const auto index = runs.front().next++;
            runs.front().step (index);
            ++steps;
        }
        else
        {
            auto finished = std::move (runs.front().finished);
            runs.pop_front();
            if (finished)
                finished();
        }
        if (! runs.empty() && sliceIsOver())
        {
            triggerAsyncUpdate();
            return;
        }
    }
}
