/*
 * Wraps JUCE's MIDI input and output devices in port objects. The backend lists the devices and
 * opens one by its identifier; a device that opens is moved into a port that owns it, so
 * destroying the port closes the device. The ports add no state or locking of their own and pass
 * each call straight on.
 */
#include "device_link/juce_midi_ports.h"

namespace norvane::midi_rpc
{
namespace
{
class JuceMidiInputPort : public MidiInputPort
{
public:
    // The device must not be null: the methods below use it unchecked, and openInput builds a port
    // only after the open has succeeded.
    explicit JuceMidiInputPort (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}

    juce::MidiDeviceInfo getDeviceInfo() const override { return input->getDeviceInfo(); }
    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class JuceMidiOutputPort : public MidiOutputPort
{
public:
    explicit JuceMidiOutputPort (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}

    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }
    juce::MidiDeviceInfo getDeviceInfo() const override { return output->getDeviceInfo(); }
    void startBackgroundThread() override { output->startBackgroundThread(); }
    void stopBackgroundThread() override { output->stopBackgroundThread(); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> JuceMidiPortBackend::getAvailableInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiPortBackend::getAvailableOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiInputPort> JuceMidiPortBackend::openInput (const juce::String& identifier, juce::MidiInputCallback* callback)
{
    // JUCE delivers nothing to the callback until start() is called on the port. The callback must
    // outlive the port.
    if (auto input = juce::MidiInput::openDevice (identifier, callback))
        return std::make_unique<JuceMidiInputPort> (std::move (input));
    return {};
}

std::unique_ptr<MidiOutputPort> JuceMidiPortBackend::openOutput (const juce::String& identifier)
{
    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceMidiOutputPort> (std::move (output));
    // The null port is the only sign of failure, so callers must test for it.
    return {};
}
} // namespace norvane::midi_rpc
