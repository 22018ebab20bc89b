#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "base/thread_niceness.h"
#include "jobs/background_drop_work.h"
#include "testing/message_pump.h"

// A walk of 100,000 dropped files ran at the window's own priority: on a busy machine the message
// thread then went unscheduled for 30-90 ms at a time, with nothing to do but paint and take input.
TEST (BackgroundDropWork, WorkRunsBelowTheMessageThread)
{
    std::optional<int> workNiceness;
    {
        BackgroundDropWork work;
        work.start<int> ([] (const BackgroundDropWork::ShouldStop&) { return threadNiceness(); }, [&] (int niceness) { workNiceness = niceness; });
        ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return workNiceness.has_value(); }));
    }
    EXPECT_EQ (*workNiceness, std::min (threadNiceness() + BackgroundDropWork::workNiceness, 19));
}
