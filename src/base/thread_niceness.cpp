/*
 * Reads and raises the calling thread's niceness on Linux; elsewhere reading gives 0 and raising
 * does nothing.
 */
#include "base/thread_niceness.h"

#include <algorithm>

#include <juce_core/juce_core.h>

#if JUCE_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX
id_t ownThreadId()
{
    return static_cast<id_t> (::syscall (SYS_gettid));
}
#endif
} // namespace

int threadNiceness()
{
#if JUCE_LINUX
    return getpriority (PRIO_PROCESS, ownThreadId());
#else
    return 0;
#endif
}

void makeThisThreadNicer (int steps)
{
#if JUCE_LINUX
    // Capped at 19: from 15, ten steps give 19, not 25.
    setpriority (PRIO_PROCESS, ownThreadId(), std::min (threadNiceness() + steps, 19));
#else
    juce::ignoreUnused (steps);
#endif
}
