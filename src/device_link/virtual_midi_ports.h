#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "device_link/midi_port.h"

namespace norvane::midi_rpc
{
struct VirtualPortPairState;

// The device end of one in-process pair of MIDI ports: an input and an output of one name as the
// computer sees them. What the device end sends arrives at the computer's opened inputs; what the
// computer sends to the output reaches the device's receiver. Destroying the pair unplugs it.
class VirtualMidiPortPair
{
public:
    explicit VirtualMidiPortPair (std::shared_ptr<VirtualPortPairState> state);
    ~VirtualMidiPortPair();
    VirtualMidiPortPair (const VirtualMidiPortPair&) = delete;
    VirtualMidiPortPair& operator= (const VirtualMidiPortPair&) = delete;

    juce::MidiDeviceInfo getInputInfo() const;
    juce::MidiDeviceInfo getOutputInfo() const;

    // Called on the computer's sending thread, one message at a time; it should not block for
    // long, because the sender may hold its own locks.
    void setDeviceReceiver (std::function<void (const juce::MidiMessage&)> receiver);
    void sendToComputer (const juce::MidiMessage& message);

    // An absent pair is not listed, cannot be opened, and its opened ports carry nothing.
    void setPresent (bool present);
    // While in use by "another application" opening is refused.
    void setInUse (bool inUse);

    int getOpenInputCount() const;
    int getOpenOutputCount() const;

private:
    std::shared_ptr<VirtualPortPairState> state;
};

// Port lists made of the virtual pairs created on it, in creation order.
class VirtualMidiPortBackend : public MidiPortBackend
{
public:
    std::unique_ptr<VirtualMidiPortPair> createPortPair (const juce::String& name);

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;

private:
    std::vector<std::shared_ptr<VirtualPortPairState>> presentPairs();
    std::shared_ptr<VirtualPortPairState> findOpenable (const juce::String& identifier, bool input);

    std::mutex lock;
    std::vector<std::weak_ptr<VirtualPortPairState>> pairs;
};
} // namespace norvane::midi_rpc
