/*
 * Declares the backend that lists the system's MIDI devices and opens them by identifier, giving
 * the caller an owned port, or null when the open fails.
 */
#pragma once

#include "device_link/midi_port.h"

namespace norvane::midi_rpc
{
// The system's MIDI ports through juce::MidiInput and juce::MidiOutput.
class JuceMidiPortBackend : public MidiPortBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;
};
} // namespace norvane::midi_rpc
