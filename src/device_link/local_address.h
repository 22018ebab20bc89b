#pragma once

#include <juce_core/juce_core.h>

namespace norvane::midi_rpc
{
// True when every address the host name resolves to is a loopback address or one of this
// computer's own; false for remote hosts and names that do not resolve.
bool isHostOnThisComputer (const juce::String& host);

// True when the peer of a connected socket is on this computer.
bool isPeerOnThisComputer (int socketHandle);
} // namespace norvane::midi_rpc
