#include <gtest/gtest.h>

#include "jobs/message_thread_slices.h"
#include "testing/message_pump.h"
#include "testing/work_on_core.h"

// A slice gives the loop back once its time is over. On a loaded ThreadSanitizer run a drop of four
// files was cut after the first, because the thread waited for a core past the slice's end, and a
// test that read the drop's requests right after it found one of four. A step that is held off the
// core (here: asleep) stands for that wait; a step that really works as long is still cut off.
TEST (MessageThreadSlices, AShortRunIsCutOnlyByWorkNotByWaitingForACore)
{
    struct Case
    {
        const char* name;
        std::function<void()> firstStep;
        size_t stepsWhenRunReturns;
    };
    const double pastSlice = MessageThreadSlices::sliceMs + 2.0;
    const Case cases[] = {
        { "held off the core", [&] { juce::Thread::sleep ((int) pastSlice); }, 4 },
        { "working", [&] { ferrin::testing::workOnCoreFor (pastSlice); }, 1 },
    };
    for (const auto& c : cases)
    {
        MessageThreadSlices slices;
        size_t steps = 0;
        bool finished = false;
        slices.run (
            4,
            [&] (size_t index) {
                if (index == 0)
                    c.firstStep();
                ++steps;
            },
            [&] { finished = true; });
        EXPECT_EQ (steps, c.stepsWhenRunReturns) << c.name;
        ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return finished; })) << c.name;
        EXPECT_EQ (steps, 4u) << c.name;
    }
}

// Past the minimum, a run of cheap steps is still cut by the clock, so that a drop of 100,000 files
// gives the window back.
TEST (MessageThreadSlices, ALongRunOfCheapStepsIsCutByTheClock)
{
    MessageThreadSlices slices;
    constexpr size_t count = MessageThreadSlices::minimumSteps + 2;
    size_t steps = 0;
    slices.run (count, [&] (size_t index) {
        if (index == MessageThreadSlices::minimumSteps)
            juce::Thread::sleep ((int) MessageThreadSlices::sliceMs + 2);
        ++steps;
    });
    EXPECT_GE (steps, MessageThreadSlices::minimumSteps);
    EXPECT_LT (steps, count);
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return ! slices.isBusy(); }));
    EXPECT_EQ (steps, count);
}
