#include <gtest/gtest.h>

#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::pumpUntil;
using ferrin::testing::waitUntil;

TEST (JobStack, DirectOperationsReachTheSimulatorThroughTheRegistry)
{
    ferrin::testing::JobStack stack;
    ASSERT_TRUE (stack.sim.addSampleFolder ("/samples"));
    const int device = stack.connectSimulator();
    ASSERT_NE (device, 0);

    std::atomic<int> created { 0 }, failed { 0 };
    stack.api->createFolder (
        Locurl (device, "/samples", "new", true, 0), [&] { ++created; }, [&] { ++failed; });
    ASSERT_TRUE (waitUntil ([&] { return created == 1; }));
    EXPECT_TRUE (stack.sim.isSampleFolder ("/samples/new"));

    stack.api->clearData (Locurl (device, "/projects", "1", false, 0));
    ASSERT_TRUE (pumpUntil ([&] { return stack.manager().getTasks().size() == 1; }));
    EXPECT_EQ (failed, 0);
}
