#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace norvane::midi_rpc
{
// The sending side of an opened MIDI output port. Implemented over JUCE's MIDI outputs and over
// in-process virtual ports, so that everything above it runs without MIDI hardware.
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};
} // namespace norvane::midi_rpc
