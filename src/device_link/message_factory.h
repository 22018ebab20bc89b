#pragma once

#include <memory>

#include "device_link/midi_rpc_message.h"

namespace norvane
{
// Turns a received generic message into the concrete class of its command id; an id without a
// class passes on as the generic message itself.
std::shared_ptr<MidiRpcMessage> createConcreteRpcMessage (std::shared_ptr<MidiRpcMessage> generic);
} // namespace norvane
