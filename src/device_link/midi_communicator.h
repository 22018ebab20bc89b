#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include "device_link/midi_output_stream.h"
#include "device_link/midi_port.h"
#include "device_link/rpc_communicator.h"

namespace norvane::midi_rpc
{
// The USB-MIDI transport: one MIDI input and one MIDI output port of the installed port backend,
// carrying SysEx frames. Opening throws MidiRpcException; a port that vanishes later turns
// isConnected() false and tells the listeners (checked on the message thread every
// portCheckIntervalMs).
class MidiCommunicator : public RpcCommunicatorIfc, public juce::MidiInputCallback, public juce::Timer
{
public:
    static constexpr int portCheckIntervalMs = 333;

    MidiCommunicator (const juce::MidiDeviceInfo& input, const juce::MidiDeviceInfo& output);
    ~MidiCommunicator() override;

    void send (RpcInvocation& invocation) override;
    bool isConnected() override;
    void open() override;
    void close() override;
    void shutdown() override;
    [[nodiscard]] bool sendRaw (const juce::MidiMessage& message) override;
    void addListener (Listener* listener) override;
    bool tellsOfLostLink() const override { return true; }

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    // The framework gathers a SysEx message until its end, without a limit, and shows what it
    // holds so far here: one that passes the largest frame is reported once and dropped when whole.
    void handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* messageData, int numBytesSoFar,
                                    double timestamp) override;
    void timerCallback() override;

    // Pieces of received SysEx that were not whole frames, dropped since the port opened.
    int getDroppedFrameCount() const { return droppedFrames.load(); }

private:
    bool checkPortsAvailable();
    // Destroying a port waits for its callback, which takes the lock: never destroy one under it.
    void releasePorts();
    void stopTimerOnMessageThread();

    juce::MidiDeviceInfo inputInfo;
    juce::MidiDeviceInfo outputInfo;
    std::unique_ptr<MidiOutputPort> output;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputStream> outputStream;
    std::recursive_mutex lock;
    std::atomic<bool> connected { false };
    std::atomic<bool> shutDown { false };
    std::atomic<int> droppedFrames { 0 };
    // The SysEx message being gathered has passed the largest frame, and its line is written.
    std::atomic<bool> oversizedSysexReported { false };
};
} // namespace norvane::midi_rpc
