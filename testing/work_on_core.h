#pragma once

#include "base/thread_cpu_time.h"

namespace ferrin::testing
{
// Keeps the calling thread working on its core for `ms` of its own CPU time, however long a loaded
// machine holds it off the core meanwhile: a step that "takes longer than a slice" must do so by
// its work, which is what cuts a slice, not by waiting for a core.
inline void workOnCoreFor (double ms)
{
    const auto end = callingThreadCpuMs() + ms;
    while (callingThreadCpuMs() < end)
    {
    }
}
} // namespace ferrin::testing
