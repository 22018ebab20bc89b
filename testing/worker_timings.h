#pragma once

#include "device_link/rpc_worker.h"

namespace ferrin::testing
{
// How long a test lets the request worker wait for an answer. A loaded machine (a parallel
// compile, ctest -j of twice the cores, ThreadSanitizer) can hold a thread back for hundreds of
// milliseconds, so an answer that is expected must never race a short resend.

// Every call is answered: the product's pacing. An answer has five seconds of pump steps before a
// resend and twenty before a give-up; only a hung machine comes near them.
inline constexpr norvane::midi_rpc::RpcWorkerTiming answeredCalls {};

// A call goes unanswered on purpose and the test looks at its give-up: one send, given up after a
// second of pump steps. The calls around it that are answered have that second too, and are never
// resent, so the requests a device sees do not depend on the machine's speed.
inline constexpr norvane::midi_rpc::RpcWorkerTiming unansweredCallGivesUp { 5, 1000, 1 };
} // namespace ferrin::testing
