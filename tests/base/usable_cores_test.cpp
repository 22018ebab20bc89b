// The cores a thread may use are those of its affinity (taskset, a container's cpuset), which is
// what a pool of busy threads should be sized by.
#include <thread>

#include <gtest/gtest.h>
#include <sched.h>

#include "base/usable_cores.h"

TEST (UsableCores, CountsTheCoresOfTheThreadsAffinityNotTheMachines)
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    ASSERT_EQ (sched_getaffinity (0, sizeof (allowed), &allowed), 0);
    EXPECT_EQ (usableCoreCount(), CPU_COUNT (&allowed));

    int first = 0;
    while (! CPU_ISSET (first, &allowed))
        ++first;
    int seen = 0;
    std::thread pinned ([&] {
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET (first, &one);
        if (sched_setaffinity (0, sizeof (one), &one) == 0)
            seen = usableCoreCount();
    });
    pinned.join();
    EXPECT_EQ (seen, 1);
}
