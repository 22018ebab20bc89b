#pragma once

#include <functional>

#include <juce_core/juce_core.h>

// Our stoppable threads notice their exit flag within this time, also while waiting for a device.
inline constexpr int exitCheckSliceMs = 100;

// Waits on the thread's own event in slices, so that a bare exit signal ends the wait too.
// Call on the thread itself.
void pauseUnlessExiting (juce::Thread& thread, int milliseconds);

// What a test sees of a thread's waits on its own event: each wait as it begins, with its limit in
// milliseconds (-1: none), and each wake-up; wake-ups are counted, not timed.
struct WaitHooks
{
    std::function<void (int timeoutMs)> waiting;
    std::function<void()> woke;
};

// One wait on the thread's own event: ended early by a notify (new work, or a stop through
// stopThreadWithoutKill), not by a bare exit signal. An idle thread thus wakes only when there is
// something to do. Call on the thread itself.
void waitOnOwnEvent (juce::Thread& thread, int timeoutMs, const WaitHooks& hooks = {});

// Stops a thread without ever killing it: a thread still running after the time-out is inside a
// device call that is about to give up.
void stopThreadWithoutKill (juce::Thread& thread, int timeoutMs);
