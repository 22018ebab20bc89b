#pragma once

#include <functional>

namespace ferrin::testing
{
// Runs the message loop until the condition holds or the limit passes; returns the condition. The
// default limit is one that only a hang exceeds: it only matters when a test fails. A device call
// that meets a lost answer ends only at the product's give-up (four sends five seconds apart),
// and a starved sanitizer build has stretched a connection past 20 s.
// Tests wait on conditions this way, never on fixed sleeps.
inline constexpr int hangBoundMs = 60000;
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = hangBoundMs);

// Runs the message loop until every message posted before the call has run (tasks' listener
// calls included): the queue keeps the order of posting. False only on a hang.
bool pumpPostedMessages();

// Waits without the message loop (for conditions reached by other threads alone).
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = hangBoundMs);
} // namespace ferrin::testing
