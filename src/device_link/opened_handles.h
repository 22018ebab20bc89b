#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "device_link/midi_rpc_message.h"

namespace norvane::midi_rpc
{
// The handle an answer to an open (a reader or writer of either file system or of the data store)
// hands out; none for any other answer, or for an open the device refused.
std::optional<uint32_t> handleOpenedBy (const MidiRpcMessage& answer);

// The request that closes a handle the answer handed out, without writing anything (a writer is
// closed empty); none for an answer that opened nothing.
std::shared_ptr<MidiRpcMessage> closingOfHandleOpenedBy (const MidiRpcMessage& answer);
} // namespace norvane::midi_rpc
