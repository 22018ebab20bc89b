#pragma once

#include <vector>

#include <juce_core/juce_core.h>

#include "device_link/midi_port.h"
#include "device_link/output_stream.h"

namespace norvane::midi_rpc
{
// Collects the bytes of one outgoing SysEx frame and sends them to the port as one MIDI message.
class MidiOutputStream : public Norvane::AbstractOutputStream
{
public:
    // Some interfaces drop very short SysEx messages, so frames under this size are padded with F0 F7.
    static constexpr int minimumFrameBytes = 20;

    explicit MidiOutputStream (MidiOutputPort* output);
    ~MidiOutputStream() override;

    bool write (uint8_t byte) override;
    bool write (const void* data, int length) override;
    bool flush() override;

private:
    MidiOutputPort* output;
    std::vector<uint8_t> buffer;
    juce::CriticalSection lock;
};
} // namespace norvane::midi_rpc
