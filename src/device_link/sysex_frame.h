#pragma once

#include <cstdint>
#include <memory>

#include "device_link/midi_output_stream.h"
#include "device_link/midi_rpc_message.h"

namespace norvane::midi_rpc
{
// F0, the maker's id 00 21 7A, then the two fixed protocol bytes 10 00.
inline constexpr uint8_t sysexFrameHeader[] = { 0xF0, 0x00, 0x21, 0x7A, 0x10, 0x00 };
inline constexpr int sysexPackChunkSize = 896; // 128 groups of 7

// Frames, packs and sends one message through the stream as one SysEx message.
void sendMessageAsSysex (MidiOutputStream& stream, const MidiRpcMessage& message);

// The receiving steps for one incoming MIDI message: header check, unpacking and the factory.
// Returns the concrete message, or nothing (with an error line where the frame was malformed).
std::shared_ptr<MidiRpcMessage> receiveSysexFrame (const uint8_t* bytes, int size);
} // namespace norvane::midi_rpc

namespace norvane
{
// An empty pointer when the unpacked bytes number fewer than 5.
std::shared_ptr<MidiRpcMessage> createGenericRpcMessageFromSysex (const uint8_t* packed, int count);
} // namespace norvane
