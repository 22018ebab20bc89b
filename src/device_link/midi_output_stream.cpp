/*
 * Gathers bytes under a lock until flush() hands them to the port as a single MIDI message and
 * empties the buffer. The destructor flushes whatever is left, so the port must outlive the
 * stream; with a null port the bytes are dropped.
 */
#include "device_link/midi_output_stream.h"

namespace norvane::midi_rpc
{
MidiOutputStream::MidiOutputStream (MidiOutputPort* out) : output (out)
{
    buffer.reserve (16384);
}

MidiOutputStream::~MidiOutputStream()
{
    flush();
    output = nullptr;
}

bool MidiOutputStream::write (uint8_t byte)
{
    const juce::ScopedLock sl (lock);
    buffer.push_back (byte);
    return true;
}

bool MidiOutputStream::write (const void* data, int length)
{
    if (length > 0)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        const juce::ScopedLock sl (lock);
        buffer.insert (buffer.end(), bytes, bytes + length);
    }
    return true;
}

bool MidiOutputStream::flush()
{
    const juce::ScopedLock sl (lock);
    if (buffer.empty())
        return true;
    // Padding goes in as pairs, so a 17-byte frame grows to 21 bytes, not 20.
    while (buffer.size() < static_cast<size_t> (minimumFrameBytes))
    {
        buffer.push_back (0xF0);
        buffer.push_back (0xF7);
    }
    if (output != nullptr)
        output->sendMessageNow (juce::MidiMessage (buffer.data(), static_cast<int> (buffer.size()), 0.0));
    buffer.clear();
    return true;
}
} // namespace norvane::midi_rpc
