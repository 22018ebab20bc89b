/*
 * Limits how often capped requests call back by pairing a timer with one pending flag. With 5000
 * ms, requests at 0, 1000 and 2000 ms call back at 0 and 5000, and the tick at 10000 stops the
 * timer.
 */
#include "ui/async_updater_with_capped_frequency.h"

#include "base/thread_checks.h"

AsyncUpdaterWithCappedFrequency::AsyncUpdaterWithCappedFrequency (int intervalMs)
    : minimumIntervalMs (intervalMs)
{
}

AsyncUpdaterWithCappedFrequency::~AsyncUpdaterWithCappedFrequency()
{
    // The base class requires that no update is still pending when it is destroyed.
    cancelPendingUpdate();
    stopTimer();
}

void AsyncUpdaterWithCappedFrequency::triggerUpdate (bool capped)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! capped)
    {
        triggerAsyncUpdate();
        return;
    }

    if (! isTimerRunning())
    {
        triggerAsyncUpdate();
        startTimer (minimumIntervalMs);
        return;
    }

    requestPending = true;
}

void AsyncUpdaterWithCappedFrequency::timerCallback()
{
    if (! requestPending.load())
    {
        stopTimer();
        return;
    }

    triggerAsyncUpdate();
    requestPending = false;
}
