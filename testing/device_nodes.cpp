/*
 * Builds a device node from a MIDI port pair, named after the input port; the null undo manager
 * keeps the changes out of any undo history.
 */
#include "testing/device_nodes.h"

#include "state/device_identity.h"
#include "state/identifiers.h"

namespace ferrin::testing
{
juce::ValueTree midiDeviceNode (const juce::MidiDeviceInfo& input, const juce::MidiDeviceInfo& output)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::name, input.name, nullptr);
    node.setProperty (IDs::transportProtocol, "MIDI", nullptr);
    node.setProperty (IDs::midiInputIdentifier, input.identifier, nullptr);
    node.setProperty (IDs::midiOutputIdentifier, output.identifier, nullptr);
    node.setProperty (IDs::deviceIndex, midiDeviceUid (input.identifier, output.identifier), nullptr);
    // Not connected yet but asking to be: the two flags together make the request.
    node.setProperty (IDs::connected, false, nullptr);
    node.setProperty (IDs::tryConnect, true, nullptr);
    return node;
}
} // namespace ferrin::testing
