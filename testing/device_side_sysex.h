#pragma once

#include "device_link/midi_rpc_message.h"
#include "device_link/virtual_midi_ports.h"

namespace ferrin::testing
{
// Frames the message as SysEx and sends it from the device end of the pair to the computer.
void sendFromDevice (norvane::midi_rpc::VirtualMidiPortPair& pair, const norvane::MidiRpcMessage& message);
} // namespace ferrin::testing
