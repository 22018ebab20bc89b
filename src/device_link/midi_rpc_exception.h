#pragma once

#include <stdexcept>

namespace norvane::midi_rpc
{
// The only exception of the device link: a USB-MIDI transport that cannot open its ports. A
// runtime_error so that handlers of runtime errors catch a failed reopen.
class MidiRpcException : public std::runtime_error
{
public:
    explicit MidiRpcException (const char* text) : std::runtime_error (text) {}
};
} // namespace norvane::midi_rpc
