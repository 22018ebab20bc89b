/*
 * Lets threads wait on their own event and be stopped by asking, with no forced end.
 */
#include "base/stoppable_thread.h"

#include <algorithm>

#include "base/log.h"
#include "base/thread_checks.h"

void pauseUnlessExiting (juce::Thread& thread, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! thread.threadShouldExit())
    {
        // A notify ends just the current slice, and the loop then waits out the rest: 250 ms runs
        // as 100, 100 and 50.
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= end)
            return;
        thread.wait ((int) std::min<juce::uint32> (end - now, exitCheckSliceMs));
    }
}

void waitOnOwnEvent (juce::Thread& thread, int timeoutMs, const WaitHooks& hooks)
{
    if (::ferrin::threads::checksOn.load (std::memory_order_relaxed) && juce::Thread::getCurrentThread() != &thread)
        ::ferrin::threads::wrongThread ("the thread that owns the event", __func__, __FILE__, __LINE__);
    if (hooks.waiting)
        hooks.waiting (timeoutMs);
    thread.wait (timeoutMs);
    // Also called after a time-out, not just after a notify.
    if (hooks.woke)
        hooks.woke();
}

void stopThreadWithoutKill (juce::Thread& thread, int timeoutMs)
{
    // The flag is set before the notify, so a thread woken by it already sees that it should exit.
    thread.signalThreadShouldExit();
    thread.notify();
    if (thread.waitForThreadToExit (timeoutMs))
        return;
    ferrin::log::info ("{} still busy after {} ms, waiting for it to end", thread.getThreadName(), timeoutMs);
    thread.waitForThreadToExit (-1);
}
