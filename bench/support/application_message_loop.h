#pragma once

#include <functional>

namespace ferrin::bench
{
// Runs the message loop until the condition holds, sleeping between messages as the application's
// loop does; false when the limit passes first. The framework's runDispatchLoopUntil, which the
// tests pump with, looks for a message every millisecond instead: those thousand wake-ups a second
// slow the threads that the loop waits for, and a benchmark of jobs against direct calls would
// count them against the jobs.
bool runApplicationLoopUntil (const std::function<bool()>& condition, int timeoutMs);
} // namespace ferrin::bench
