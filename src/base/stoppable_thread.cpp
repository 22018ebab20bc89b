#include "base/stoppable_thread.h"

#include <algorithm>

#include "base/log.h"

void pauseUnlessExiting (juce::Thread& thread, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! thread.threadShouldExit())
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= end)
            return;
        thread.wait ((int) std::min<juce::uint32> (end - now, exitCheckSliceMs));
    }
}

void waitOnOwnEvent (juce::Thread& thread, int timeoutMs, const WaitHooks& hooks)
{
    jassert (juce::Thread::getCurrentThread() == &thread);
    if (hooks.waiting)
        hooks.waiting (timeoutMs);
    thread.wait (timeoutMs);
    if (hooks.woke)
        hooks.woke();
}

void stopThreadWithoutKill (juce::Thread& thread, int timeoutMs)
{
    thread.signalThreadShouldExit();
    thread.notify();
    if (thread.waitForThreadToExit (timeoutMs))
        return;
    ferrin::log::info ("{} still busy after {} ms, waiting for it to end", thread.getThreadName(), timeoutMs);
    thread.waitForThreadToExit (-1);
}
