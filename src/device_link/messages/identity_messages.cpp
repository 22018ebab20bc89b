#include "device_link/messages/identity_messages.h"

#include <cmath>

namespace norvane::rpc
{
uint32_t tempoFromBpm (float bpm)
{
    const float tempo = bpm * 120.0f;
    if (! (tempo > 0.0f)) // negative, zero and NaN
        return 0;
    if (tempo >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t> (tempo); // truncated toward zero
}
} // namespace norvane::rpc
