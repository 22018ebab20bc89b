#pragma once

#include <memory>

#include "device_link/midi_port.h"
#include "device_link/virtual_midi_ports.h"
#include "testing/device_simulator/device_simulator.h"

namespace ferrin::testing
{
// The device of the trial build: the device simulator behind a virtual MIDI port pair named like the
// maker's ports, with content a newcomer can try, on a link paced like USB-MIDI at full speed.
// While it exists, the virtual ports are the process's MIDI ports. Create it before anything lists
// ports; it is the first pair of the process, so its identifiers are the same in every run.
class TrialDevice
{
public:
    static constexpr const char* portName = "Norvane Osprey";
    static constexpr double usbMidiFullSpeedBytesPerSecond = 1.0e6;

    explicit TrialDevice (double linkBytesPerSecond = usbMidiFullSpeedBytesPerSecond);
    ~TrialDevice();

    // As a pulled and a re-plugged cable: the ports vanish from the lists and come back.
    void unplug();
    void plugIn();

    // Every chunk written to the device is answered this late (well within the worker's resend
    // time), or at once again: a transfer then runs for as long as a script needs to act on it,
    // however slowly the window answers.
    static constexpr int lateWriteAnswerMs = 1000;
    void answerWritesLate (bool late);
    bool answersWritesLate() const { return writesAnsweredLate; }

    DeviceSimulator& simulator() { return *sim; }
    norvane::midi_rpc::VirtualMidiPortPair& ports();

    // The simulator's configuration and content of the trial build.
    static SimulatorConfig config (double linkBytesPerSecond);
    static void addContent (DeviceSimulator& simulator);

private:
    std::shared_ptr<norvane::midi_rpc::VirtualMidiPortBackend> backend;
    norvane::midi_rpc::ScopedMidiPortBackend installed;
    std::unique_ptr<DeviceSimulator> sim;
    bool writesAnsweredLate = false;
};
} // namespace ferrin::testing
