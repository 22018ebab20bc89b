// A signal's action runs on the message thread once: from the message loop, or earlier when work
// that must not outlive a quit asks for the signals that already arrived (a launch handed over
// just after a Ctrl+C).
#include <csignal>

#include <gtest/gtest.h>

#include "app/signal_events.h"
#include "testing/message_pump.h"

TEST (SignalEvents, AnArrivedSignalRunsItsActionOnceWhetherAskedForOrLeftToTheLoop)
{
    SignalEvents events;
    int quits = 0;
    events.on (SIGUSR2, [&] { ++quits; });

    // raise() runs the handler in this thread before it returns: the signal has arrived.
    ASSERT_EQ (::raise (SIGUSR2), 0);
    EXPECT_EQ (quits, 0) << "the action waits for the message loop";
    events.dispatchPending();
    EXPECT_EQ (quits, 1);
    ASSERT_TRUE (ferrin::testing::pumpPostedMessages());
    EXPECT_EQ (quits, 1) << "the loop found nothing left to run";

    ASSERT_EQ (::raise (SIGUSR2), 0);
    EXPECT_TRUE (ferrin::testing::pumpUntil ([&] { return quits == 2; }));
    events.dispatchPending();
    EXPECT_EQ (quits, 2);
}
