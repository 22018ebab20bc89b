/*
 * Sends a message as the device would: a temporary port adapter passes what the SysEx stream
 * writes to the computer end of the virtual pair.
 */
#include "testing/device_side_sysex.h"

#include "device_link/midi_output_stream.h"
#include "device_link/sysex_frame.h"

namespace ferrin::testing
{
namespace
{
// Keeps only a reference, so the pair must outlive it.
struct ToComputer : norvane::midi_rpc::MidiOutputPort
{
    explicit ToComputer (norvane::midi_rpc::VirtualMidiPortPair& p) : pair (p) {}
    void sendMessageNow (const juce::MidiMessage& message) override { pair.sendToComputer (message); }
    norvane::midi_rpc::VirtualMidiPortPair& pair;
};
} // namespace

void sendFromDevice (norvane::midi_rpc::VirtualMidiPortPair& pair, const norvane::MidiRpcMessage& message)
{
    ToComputer port (pair);
    norvane::midi_rpc::MidiOutputStream stream (&port);
    norvane::midi_rpc::sendMessageAsSysex (stream, message);
}
} // namespace ferrin::testing
