#pragma once

#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>

namespace norvane::midi_rpc
{
// The sending side of an opened MIDI output port. Implemented over JUCE's MIDI outputs and over
// in-process virtual ports, so that everything above it runs without MIDI hardware.
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;

    // A port that was not opened from a port list has no info.
    virtual juce::MidiDeviceInfo getDeviceInfo() const { return {}; }
    virtual void startBackgroundThread() {}
    virtual void stopBackgroundThread() {}
};

// An opened MIDI input port. It delivers to the callback it was opened with, on a thread of its
// own, between start() and stop(). Destroying it waits for a callback in progress, so it must not
// be destroyed while holding a lock that the callback takes.
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// Lists and opens MIDI ports. Opening returns nothing when the port is missing or refused.
class MidiPortBackend
{
public:
    virtual ~MidiPortBackend() = default;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;
};

// The process-wide backend: JUCE's MIDI ports unless another was installed (virtual ports for
// tests, the device simulator and a run without hardware).
std::shared_ptr<MidiPortBackend> getMidiPortBackend();
// Installs a backend (nullptr: JUCE's ports again) and returns the previous one.
std::shared_ptr<MidiPortBackend> setMidiPortBackend (std::shared_ptr<MidiPortBackend> backend);

// Installs a backend for its own lifetime.
class ScopedMidiPortBackend
{
public:
    explicit ScopedMidiPortBackend (std::shared_ptr<MidiPortBackend> backend)
        : previous (setMidiPortBackend (std::move (backend))) {}
    ~ScopedMidiPortBackend() { setMidiPortBackend (std::move (previous)); }
    ScopedMidiPortBackend (const ScopedMidiPortBackend&) = delete;
    ScopedMidiPortBackend& operator= (const ScopedMidiPortBackend&) = delete;

private:
    std::shared_ptr<MidiPortBackend> previous;
};
} // namespace norvane::midi_rpc
