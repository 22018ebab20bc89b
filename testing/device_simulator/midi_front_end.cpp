/*
 * Puts the simulated device behind a virtual MIDI port pair. Bytes from the computer are posted to
 * the link, whose first callback unwraps request frames and sets other MIDI aside in the core's
 * state. Answers return through sendToComputer(), which frames them for the pair.
 */
#include "testing/device_simulator/midi_front_end.h"

#include <algorithm>

#include "device_link/midi_communicator.h"
#include "device_link/sysex_frame.h"
#include "testing/device_side_sysex.h"

namespace ferrin::testing
{
namespace
{
// The size is tested first because the comparison reads a full header's length; shorter messages
// count as raw MIDI.
bool isRequestFrame (const std::vector<uint8_t>& bytes)
{
    constexpr auto headerSize = sizeof (norvane::midi_rpc::sysexFrameHeader);
    return bytes.size() >= headerSize && std::equal (bytes.begin(), bytes.begin() + headerSize, norvane::midi_rpc::sysexFrameHeader);
}

std::optional<std::vector<uint8_t>> unframe (const std::vector<uint8_t>& frame)
{
    auto message = norvane::midi_rpc::receiveSysexFrame (frame.data(), static_cast<int> (frame.size()));
    // A frame with the right header that cannot be decoded is dropped, and does not end up in
    // rawMidi.
    if (message == nullptr)
        return std::nullopt;
    return message->data;
}
} // namespace

// The size callback lets the link count framed bytes: an answer of 14 bytes makes 14 + 2 + 7 = 23,
// which is 6 for the header, 16 packed and 1 for the end.
SimulatorMidiPort::SimulatorMidiPort (std::shared_ptr<SimulatorCore> core, norvane::midi_rpc::VirtualMidiPortBackend& backend,
                                      const juce::String& name)
    : pair (backend.createPortPair (name)),
      link (core,
            { [core] (const std::vector<uint8_t>& arrived) -> std::optional<std::vector<uint8_t>> {
                 // What is not a request's frame is raw MIDI, kept for the tests to look at.
                 if (isRequestFrame (arrived))
                     return unframe (arrived);
                 core->withState ([&] (SimulatorCore::State& s) { s.rawMidi.push_back (arrived); });
                 return std::nullopt;
             },
              [this] (const std::vector<uint8_t>& answer) { sendToComputer (answer); }, [this] { setPresent (false); },
              // A frame: six header bytes, every 7 bytes packed into 8, then F7.
              [] (const std::vector<uint8_t>& answer) { return answer.size() + (answer.size() + 6) / 7 + 7; } })
{
    pair->setDeviceReceiver ([this] (const juce::MidiMessage& message) {
        const auto* raw = message.getRawData();
        link.post (std::vector<uint8_t> (raw, raw + message.getRawDataSize()));
    });
}

SimulatorMidiPort::~SimulatorMidiPort()
{
    // Detached before the link stops, so that the pair no longer calls into this object while it
    // is being torn down.
    pair->setDeviceReceiver (nullptr);
    link.stop();
}

void SimulatorMidiPort::setPresent (bool present)
{
    pair->setPresent (present);
    // Answers still waiting belong to the lost connection and must not turn up after the port
    // returns.
    if (! present)
        link.dropPendingAnswers();
}

std::unique_ptr<norvane::midi_rpc::RpcWorker> SimulatorMidiPort::makeWorker (norvane::midi_rpc::RpcWorkerTiming timing)
{
    return std::make_unique<norvane::midi_rpc::RpcWorker> (
        std::make_unique<norvane::midi_rpc::MidiCommunicator> (pair->getInputInfo(), pair->getOutputInfo()), "Midi Worker Thread", timing);
}

void SimulatorMidiPort::sendToComputer (const std::vector<uint8_t>& answer)
{
    const auto message = norvane::createGenericRpcMessage (answer);
    if (message == nullptr)
        return;
    sendFromDevice (*pair, *message);
}
} // namespace ferrin::testing
