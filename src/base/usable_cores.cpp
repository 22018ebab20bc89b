/*
 * Counts the cores open to the calling thread, falling back to the hardware count, which may be
 * reported as 0.
 */
#include "base/usable_cores.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

int usableCoreCount()
{
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
        return std::max (1, CPU_COUNT (&allowed));
#endif
    return static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
}
