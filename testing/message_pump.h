#pragma once

#include <functional>

namespace ferrin::testing
{
// Runs the message loop until the condition holds or the limit passes; returns the condition. The
// default limit is generous: it only matters when a test fails, and sanitizer builds on small
// machines run many times slower.
// Tests wait on conditions this way, never on fixed sleeps.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 20000);

// Waits without the message loop (for conditions reached by other threads alone).
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 20000);
} // namespace ferrin::testing
