#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace norvane::juce_tools
{
// The current MIDI input (T = juce::MidiInput) or output (juce::MidiOutput) ports of the installed
// port backend, from any thread. Off the message thread it asks the message thread and gives up
// with an empty list when its own juce::Thread is told to exit or the application quits.
template <typename T>
juce::Array<juce::MidiDeviceInfo> getAvailableMidiDevices();

template <>
juce::Array<juce::MidiDeviceInfo> getAvailableMidiDevices<juce::MidiInput>();
template <>
juce::Array<juce::MidiDeviceInfo> getAvailableMidiDevices<juce::MidiOutput>();
} // namespace norvane::juce_tools
