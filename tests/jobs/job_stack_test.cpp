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

// The planning hands its tasks to the message loop and then ends: in between, a queue whose listed
// tasks have all ended is not yet complete. Waits that missed this saw a folder copy end halfway.
TEST (JobStack, TasksOnTheirWayToTheQueueAreNotEnded)
{
    ferrin::testing::JobStack stack;
    ASSERT_TRUE (stack.sim.addSampleFolder ("/samples/Kit/Empty"));
    const int device = stack.connectSimulator();
    ASSERT_NE (device, 0);
    const auto chosen = juce::File::createTempFile ("job_stack");
    ASSERT_TRUE (chosen.createDirectory());

    const auto copyKit = [&] (const juce::String& as) {
        stack.api->copyFromMachine (Locurl (device, "/samples", "Kit", true, 0), Locurl::fromFile (chosen.getChildFile (as)));
    };
    copyKit ("first");
    ASSERT_TRUE (pumpUntil ([&] { return stack.allTasksEnded(); }));
    const auto firstTasks = stack.manager().getTasks().size();

    copyKit ("second");
    ASSERT_TRUE (waitUntil ([&] { return stack.api->getPlanningStepCount() == 0; }));
    EXPECT_FALSE (stack.allTasksEnded());
    ASSERT_TRUE (pumpUntil ([&] { return stack.allTasksEnded(); }));
    EXPECT_EQ (stack.manager().getTasks().size(), 2 * firstTasks);
    EXPECT_TRUE (chosen.getChildFile ("second/Empty").isDirectory());
    chosen.deleteRecursively();
}
