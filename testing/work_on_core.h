#pragma once

#include <time.h>

namespace ferrin::testing
{
// Keeps the calling thread working on its core for `ms` of its own CPU time, however long a loaded
// machine holds it off the core meanwhile: a step that "takes longer than a slice" must do so by
// its work, which is what cuts a slice, not by waiting for a core.
inline void workOnCoreFor (double ms)
{
    const auto cpuMs = [] {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    };
    const auto end = cpuMs() + ms;
    while (cpuMs() < end)
    {
    }
}
} // namespace ferrin::testing
