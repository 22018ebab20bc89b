#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "device_link/midi_rpc_message.h"
#include "device_link/virtual_midi_ports.h"

namespace ferrin::testing
{
// The device end of a virtual port pair: parses each request frame the computer sends and answers
// with whatever the script returns (nothing, one reply, several, replies to other calls).
class ScriptedResponder
{
public:
    using Replies = std::vector<std::shared_ptr<norvane::MidiRpcMessage>>;
    // Runs on the computer's sending thread; must not block.
    using Script = std::function<Replies (const norvane::MidiRpcMessage& request)>;

    explicit ScriptedResponder (norvane::midi_rpc::VirtualMidiPortPair& pair, Script script = {});
    ~ScriptedResponder();

    void setScript (Script script);

    // A device message: its own seqNr, the seqNr it answers, the command id and the payload.
    static std::shared_ptr<norvane::MidiRpcMessage> makeMessage (uint16_t seqNr, uint16_t answeredSeqNr, uint8_t id,
                                                                 const std::vector<uint8_t>& payload = {});
    // A reply to the request with a fresh device seqNr.
    std::shared_ptr<norvane::MidiRpcMessage> makeReply (const norvane::MidiRpcMessage& request, const std::vector<uint8_t>& payload = {});
    std::shared_ptr<norvane::MidiRpcMessage> makeReply (uint16_t answeredSeqNr, uint8_t id, const std::vector<uint8_t>& payload = {});

    // Frames the message as SysEx and sends it to the computer's input.
    void send (const norvane::MidiRpcMessage& message);

    // Every SysEx frame received, as raw bytes, and the seqNrs of the requests parsed from them.
    std::vector<std::vector<uint8_t>> receivedFrames() const;
    std::vector<uint16_t> receivedSeqNrs() const;
    int receivedCount() const;

private:
    void receive (const juce::MidiMessage& message);

    norvane::midi_rpc::VirtualMidiPortPair& pair;
    mutable std::mutex lock;
    Script script;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint16_t> seqNrs;
    std::atomic<uint16_t> deviceSeqNr { 0x4000 };
};
} // namespace ferrin::testing
