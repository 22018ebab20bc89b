#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

// An asynchronous updater whose update is asked for either at once or capped: capped requests
// call back at most once per interval however often they come, and the last one is never lost.
//
// Idle (timer stopped) -> a capped request calls back at once and starts the timer (waiting);
// waiting -> a capped request marks one pending; a tick delivers a pending request and keeps
// waiting, or with nothing pending stops the timer. An uncapped request calls back without
// changing the state. Requests made before the callback runs merge into one callback.
//
// Message thread only; the subclass's handleAsyncUpdate is the callback.
class AsyncUpdaterWithCappedFrequency : public juce::Timer,
                                        public juce::AsyncUpdater
{
public:
    static constexpr int defaultIntervalMs = 5000;

    // Tests pass a shorter interval.
    explicit AsyncUpdaterWithCappedFrequency (int intervalMs = defaultIntervalMs);
    ~AsyncUpdaterWithCappedFrequency() override;

    void triggerUpdate (bool capped);

    void timerCallback() override;

    bool isRequestPending() const noexcept { return requestPending.load(); }

protected:
    const int minimumIntervalMs;

private:
    std::atomic<bool> requestPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncUpdaterWithCappedFrequency)
};
