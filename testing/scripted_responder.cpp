/*
 * Plays the device end of a virtual MIDI port pair. Each incoming message is kept as a raw frame,
 * decoded into a request and given to the script, whose replies go back through the same pair. One
 * mutex guards the script and both records, and the getters return copies, so a test can read them
 * while messages arrive.
 */
#include "testing/scripted_responder.h"

#include <algorithm>

#include "device_link/sysex_frame.h"
#include "testing/device_side_sysex.h"

namespace ferrin::testing
{
ScriptedResponder::ScriptedResponder (norvane::midi_rpc::VirtualMidiPortPair& p, Script s) : pair (p), script (std::move (s))
{
    pair.setDeviceReceiver ([this] (const juce::MidiMessage& message) { receive (message); });
}

ScriptedResponder::~ScriptedResponder()
{
    // The receiver captures this, so it must not stay on the pair after the object is gone.
    pair.setDeviceReceiver (nullptr);
}

void ScriptedResponder::setScript (Script s)
{
    const std::lock_guard<std::mutex> guard (lock);
    script = std::move (s);
}

std::shared_ptr<norvane::MidiRpcMessage> ScriptedResponder::makeMessage (uint16_t seqNr, uint16_t answeredSeqNr, uint8_t id,
                                                                         const std::vector<uint8_t>& payload)
{
    // Sized once and filled: an insert after the header makes gcc 12 see a reallocation that
    // overruns (a false -Warray-bounds).
    std::vector<uint8_t> bytes (5 + payload.size());
    // Both numbers go high byte first: 0x0102 becomes 01 02.
    bytes[0] = static_cast<uint8_t> (seqNr >> 8);
    bytes[1] = static_cast<uint8_t> (seqNr);
    bytes[2] = static_cast<uint8_t> (answeredSeqNr >> 8);
    bytes[3] = static_cast<uint8_t> (answeredSeqNr);
    bytes[4] = id;
    std::copy (payload.begin(), payload.end(), bytes.begin() + 5);
    return norvane::createGenericRpcMessage (bytes);
}

std::shared_ptr<norvane::MidiRpcMessage> ScriptedResponder::makeReply (const norvane::MidiRpcMessage& request, const std::vector<uint8_t>& payload)
{
    // The answer's id is the request's with the top bit set: 0x05 gives 0x85.
    return makeReply (request.getSeqNr(), static_cast<uint8_t> (request.id | 0x80), payload);
}

std::shared_ptr<norvane::MidiRpcMessage> ScriptedResponder::makeReply (uint16_t answeredSeqNr, uint8_t id, const std::vector<uint8_t>& payload)
{
    return makeMessage (++deviceSeqNr, answeredSeqNr, id, payload);
}

void ScriptedResponder::send (const norvane::MidiRpcMessage& message)
{
    sendFromDevice (pair, message);
}

void ScriptedResponder::receive (const juce::MidiMessage& message)
{
    Replies replies;
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto* raw = message.getRawData();
        // Recorded before decoding, so a message that does not decode still shows in
        // receivedFrames, though not in receivedCount.
        frames.emplace_back (raw, raw + message.getRawDataSize());
        auto request = norvane::midi_rpc::receiveSysexFrame (raw, message.getRawDataSize());
        if (request == nullptr)
            return;
        seqNrs.push_back (request->getSeqNr());
        // Runs under the lock: a script that calls setScript or a getter here would deadlock.
        if (script)
            replies = script (*request);
    }
    // Sent with the lock released, so that what a reply sets off can call back into this object.
    for (const auto& reply : replies)
        if (reply != nullptr)
            send (*reply);
}

std::vector<std::vector<uint8_t>> ScriptedResponder::receivedFrames() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return frames;
}

std::vector<uint16_t> ScriptedResponder::receivedSeqNrs() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return seqNrs;
}

int ScriptedResponder::receivedCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (seqNrs.size());
}
} // namespace ferrin::testing
