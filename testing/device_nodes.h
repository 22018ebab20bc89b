#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

namespace ferrin::testing
{
// The DEVICE node that the port poller would add for a device behind this MIDI port pair, asking
// the registry to connect it.
juce::ValueTree midiDeviceNode (const juce::MidiDeviceInfo& input, const juce::MidiDeviceInfo& output);
} // namespace ferrin::testing
