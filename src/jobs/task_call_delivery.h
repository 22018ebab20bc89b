#pragma once

#include <cstdint>
#include <memory>

#include "jobs/ferrin_task.h"

// Carries the listener calls that tasks post to the message thread, in batches: one posted message
// delivers every call queued until it runs, in the order they were queued (so the calls of one
// posting thread arrive in the order that thread posted them). A job posts several calls, and the
// framework's Linux message queue takes time proportional to its length for every message it
// hands out, so one message per call made a long queue of jobs drain in quadratic time.
//
// Once a delivery has run, the calls that other threads post wait for the pacer's next tick, paceMs
// later, and go together: a job's thousands of progress reports a second wake the message thread
// some fifty times. The first call after a quiet spell goes at once, as do the message thread's.
//
// A delivery gives the message thread back after sliceMs and leaves the rest to a message it has
// already posted, so input and painting get their turn however long the backlog. A listener that
// runs a nested message loop lets that message deliver the calls after its own.
class TaskCallDelivery
{
public:
    static constexpr int sliceMs = 10;
    static constexpr int paceMs = 20;

    // Any thread. Queues the call; the queue holds the task until the call is delivered. False
    // when no message can be posted (the application is shutting down): the call is then dropped,
    // with every call still waiting.
    [[nodiscard]] static bool post (std::shared_ptr<FerrinTask> task, FerrinTask::ListenerCall call);

    // Calls queued so far, and calls delivered or dropped so far: once the second has reached a
    // value the first had, every call queued until then has been delivered (tests wait on this).
    static uint64_t getQueuedCount();
    static uint64_t getSettledCount();

    // Whether calls now wait for the pacer's tick; the pacer stops at its first tick with nothing
    // to deliver.
    static bool isPaced();

    // For tests: while held, the pacer's ticks do nothing (the pacer keeps running), so that a test
    // decides when the first tick comes instead of racing its 20 ms.
    struct ScopedHeldTicks
    {
        ScopedHeldTicks();
        ~ScopedHeldTicks();
        ScopedHeldTicks (const ScopedHeldTicks&) = delete;
        ScopedHeldTicks& operator= (const ScopedHeldTicks&) = delete;
    };
};
