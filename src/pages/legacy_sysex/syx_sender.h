#pragma once

#include <cstdint>
#include <memory>

#include <juce_core/juce_core.h>

#include "device_link/midi_port.h"

// Where a SysEx file's messages go, one complete message (F0 through F7) per call.
class SyxSenderIfc
{
public:
    virtual ~SyxSenderIfc() = default;
    virtual void send (const uint8_t* data, int length) = 0;
};

// Sends to an opened MIDI output of the port layer (a real port, a virtual one or the simulated
// device's), through the output's background thread. Closing it stops that thread first.
class MidiSyxSender : public SyxSenderIfc
{
public:
    explicit MidiSyxSender (std::unique_ptr<norvane::midi_rpc::MidiOutputPort> output);
    ~MidiSyxSender() override;

    void send (const uint8_t* data, int length) override;

private:
    std::unique_ptr<norvane::midi_rpc::MidiOutputPort> output;

    JUCE_DECLARE_NON_COPYABLE (MidiSyxSender)
};

// Opens the output with this identifier and starts its background thread; nothing when it cannot
// be opened, with the reason in failure.
std::unique_ptr<SyxSenderIfc> openMidiSyxSender (const juce::String& identifier, juce::String& failure);

// The same, logging a failure at error level.
std::unique_ptr<SyxSenderIfc> makeMidiSyxSender (const juce::String& identifier);

// The error line of an output that could not be opened.
void logMidiOutputFailure (const juce::String& failure);
