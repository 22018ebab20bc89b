#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/limits.h"
#include "device_link/midi_output_stream.h"
#include "device_link/midi_rpc_message.h"

namespace norvane::midi_rpc
{
// F0, the maker's id 00 21 7A, then the two fixed protocol bytes 10 00.
inline constexpr uint8_t sysexFrameHeader[] = { 0xF0, 0x00, 0x21, 0x7A, 0x10, 0x00 };
inline constexpr int sysexPackChunkSize = 896; // 128 groups of 7

// The largest frame a message can make: the header, the largest message packed 7-in-8, and F7.
// A received SysEx message longer than this is no frame of a call; it is dropped unread, with one
// error line, so that the next frame is answered without first decoding it.
constexpr int64_t packedSevenBitSize (int64_t bytes)
{
    return bytes / 7 * 8 + (bytes % 7 != 0 ? bytes % 7 + 1 : 0);
}
inline constexpr int maxSysexFrameBytes =
    static_cast<int> (sizeof (sysexFrameHeader) + packedSevenBitSize (ferrin::limits::deviceMessageBytes) + 1);

// Frames, packs and sends one message through the stream as one SysEx message.
void sendMessageAsSysex (MidiOutputStream& stream, const MidiRpcMessage& message);

// What one incoming MIDI message held: every whole, well-formed frame decoded, in order, and the
// number of pieces dropped (each with one error line). Real-time bytes (F8-FF) are taken out
// first, as a MIDI receiver may; F0 F7 pairs are padding. A piece that is not exactly one frame
// (no F7 at its end, another status byte inside, a wrong header, longer than maxSysexFrameBytes)
// is dropped: the call it may belong to waits for its resend rather than taking a cut or padded
// payload.
struct ReceivedSysex
{
    std::vector<std::shared_ptr<MidiRpcMessage>> messages;
    int dropped = 0;
};
ReceivedSysex receiveSysexFrames (const uint8_t* bytes, int size);

// The receiving steps for a MIDI message that should hold one frame: the message when it held
// exactly one well-formed frame, or nothing (with an error line where the frame was malformed).
std::shared_ptr<MidiRpcMessage> receiveSysexFrame (const uint8_t* bytes, int size);
} // namespace norvane::midi_rpc

namespace norvane
{
// An empty pointer when the unpacked bytes number fewer than 5.
std::shared_ptr<MidiRpcMessage> createGenericRpcMessageFromSysex (const uint8_t* packed, int count);
} // namespace norvane
