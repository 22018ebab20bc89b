#pragma once

#include <juce_core/juce_core.h>

// Our stoppable threads notice their exit flag within this time, also while waiting for a device.
inline constexpr int exitCheckSliceMs = 100;

// Waits on the thread's own event in slices, so that a bare exit signal ends the wait too.
// Call on the thread itself.
void pauseUnlessExiting (juce::Thread& thread, int milliseconds);

// Stops a thread without ever killing it: a thread still running after the time-out is inside a
// device call that is about to give up.
void stopThreadWithoutKill (juce::Thread& thread, int timeoutMs);
