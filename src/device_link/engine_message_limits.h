#pragma once

#include <cstdint>

#include "base/limits.h"

namespace norvane::midi_rpc
{
// The engine peer declares packet lengths, transaction lengths and (through the LZ4 frame) the size
// of the decoded message. The largest message that legitimately travels is a file chunk (32 KiB by
// default, more only when a device asks for it), so anything beyond these bounds is a broken or
// hostile peer and the connection is closed rather than memory reserved for it.
inline constexpr int32_t maxEngineMessageBytes = ferrin::limits::engineMessageBytes;

// A packet holds one or several chunks of at most 28 + 65535 bytes each; the whole largest message
// in chunks, plus room for their headers, fits.
inline constexpr int32_t maxIpcPacketBytes = maxEngineMessageBytes + 256 * 1024;

// Memory is reserved ahead of received bytes by at most this much; beyond it buffers grow only as
// bytes actually arrive.
inline constexpr int32_t maxReserveAheadBytes = 64 * 1024;
} // namespace norvane::midi_rpc
