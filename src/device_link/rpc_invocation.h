#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "device_link/midi_rpc_message.h"

namespace norvane::midi_rpc
{
// One queued remote call of a request worker.
struct RpcInvocation
{
    std::shared_ptr<MidiRpcMessage> message;
    // Called once with the response (or an id-0 message at stop); may be destroyed uncalled.
    std::function<void (MidiRpcMessage&)> callback;
    uint32_t seqNr = 0;
    // Waited for an answer since the last send, on the worker's clock; a send starts it again.
    std::chrono::steady_clock::duration waited {};
    // When the worker last looked at the call, on that clock.
    std::chrono::steady_clock::time_point lastLook {};
    int32_t sendCount = 0;
};
} // namespace norvane::midi_rpc
