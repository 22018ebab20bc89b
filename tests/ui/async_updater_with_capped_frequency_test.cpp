#include "testing/message_pump.h"
#include "testing/ui/posted_messages.h"
#include "ui/async_updater_with_capped_frequency.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
using ferrin::testing::pumpUntil;
using ferrin::testing::runPostedMessages;

class Counting : public AsyncUpdaterWithCappedFrequency
{
public:
    using AsyncUpdaterWithCappedFrequency::AsyncUpdaterWithCappedFrequency;

    void handleAsyncUpdate() override { ++callbacks; }

    int callbacks = 0;
};

// An interval no test waits for: ticks are run by hand.
constexpr int neverMs = 600000;

TEST (AsyncUpdaterWithCappedFrequency, CappedRequestsCallBackAtOnceThenAtTheNextTick)
{
    Counting updater (neverMs);
    EXPECT_EQ (Counting().getTimerInterval(), 0) << "idle after construction";

    updater.triggerUpdate (true); // at 0 ms: idle -> waiting
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (updater.callbacks, 1);
    EXPECT_TRUE (updater.isTimerRunning());
    EXPECT_EQ (updater.getTimerInterval(), neverMs);

    updater.triggerUpdate (true); // at 100 ms
    updater.triggerUpdate (true); // at 4000 ms
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (updater.callbacks, 1) << "capped: held for the tick";
    EXPECT_TRUE (updater.isRequestPending());

    updater.timerCallback(); // the first tick delivers both as one
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (updater.callbacks, 2);
    EXPECT_FALSE (updater.isRequestPending());
    EXPECT_TRUE (updater.isTimerRunning());

    updater.timerCallback(); // the tick after: nothing came, idle again
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (updater.callbacks, 2);
    EXPECT_FALSE (updater.isTimerRunning());

    updater.triggerUpdate (true);
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (updater.callbacks, 3) << "from idle a capped request is immediate again";
}

TEST (AsyncUpdaterWithCappedFrequency, AnUncappedRequestIsImmediateAndKeepsThePendingOne)
{
    Counting updater (neverMs);
    updater.triggerUpdate (true);
    updater.triggerUpdate (true);
    ASSERT_TRUE (runPostedMessages());
    ASSERT_EQ (updater.callbacks, 1);

    updater.triggerUpdate (false);
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (updater.callbacks, 2);
    EXPECT_TRUE (updater.isRequestPending());
    EXPECT_TRUE (updater.isTimerRunning());

    updater.timerCallback();
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (updater.callbacks, 3);

    Counting idle (neverMs);
    idle.triggerUpdate (false);
    idle.triggerUpdate (false);
    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (idle.callbacks, 1) << "requests before the callback merge";
    EXPECT_FALSE (idle.isTimerRunning()) << "uncapped requests leave the timer alone";
}

// The first callback is delivered before the second request: a tick that came before it (the timer
// thread counts the time it was starved) would merge both requests into one callback, as designed.
TEST (AsyncUpdaterWithCappedFrequency, ItsOwnTimerDeliversThePendingRequestAndStops)
{
    Counting updater (300);
    updater.triggerUpdate (true);
    ASSERT_TRUE (runPostedMessages());
    ASSERT_EQ (updater.callbacks, 1);
    updater.triggerUpdate (true);

    EXPECT_TRUE (pumpUntil ([&] { return updater.callbacks == 2 && ! updater.isTimerRunning(); }))
        << updater.callbacks << " callbacks, timer " << (updater.isTimerRunning() ? "running" : "stopped");
    EXPECT_EQ (AsyncUpdaterWithCappedFrequency::defaultIntervalMs, 5000);
}

TEST (AsyncUpdaterWithCappedFrequency, DestructionCancelsAPendingCallback)
{
    auto updater = std::make_unique<Counting> (neverMs);
    updater->triggerUpdate (false);
    updater.reset();
    EXPECT_TRUE (runPostedMessages());
}
} // namespace
