/*
 * Reads a per-thread CPU clock on Linux and macOS, where 2 s and 500000000 ns give 2500.0.
 */
#include "base/thread_cpu_time.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_MAC
#include <time.h>
#endif

double callingThreadCpuMs()
{
#if JUCE_LINUX || JUCE_MAC
    timespec t {};
    if (clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
#endif
    return juce::Time::getMillisecondCounterHiRes();
}
