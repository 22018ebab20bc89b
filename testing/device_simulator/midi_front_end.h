#pragma once

#include <memory>

#include "device_link/rpc_worker.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/device_simulator/simulator_link.h"

namespace ferrin::testing
{
// The simulated device behind a virtual MIDI port pair: SysEx frames in both directions. What the
// computer sends is taken off its sending thread at once and handled on the link's thread.
class SimulatorMidiPort
{
public:
    SimulatorMidiPort (std::shared_ptr<SimulatorCore> core, norvane::midi_rpc::VirtualMidiPortBackend& backend, const juce::String& name);
    ~SimulatorMidiPort();

    norvane::midi_rpc::VirtualMidiPortPair& ports() { return *pair; }
    // An absent pair is not listed and carries nothing; the computer's transport notices at its
    // next port check.
    void setPresent (bool present);

    // A worker over a MidiCommunicator on these ports ("Midi Worker Thread"). The backend must be
    // the installed one (ScopedMidiPortBackend); throws MidiRpcException when the ports are absent.
    std::unique_ptr<norvane::midi_rpc::RpcWorker> makeWorker (norvane::midi_rpc::RpcWorkerTiming timing = {});

    // SysEx bytes that crossed the ports so far: from the computer, and to it.
    uint64_t bytesFromComputer() const { return link.bytesReceived(); }
    uint64_t bytesToComputer() const { return link.bytesSent(); }

private:
    void sendToComputer (const std::vector<uint8_t>& answer);

    std::unique_ptr<norvane::midi_rpc::VirtualMidiPortPair> pair;
    SimulatorLink link;
};
} // namespace ferrin::testing
