/*
 * Turns a remembered connection into a fresh DEVICE node, in two stages. First it picks a port
 * pair and looks up both port names in the current MIDI lists, returning with a log line at the
 * first failure; only then does it empty the DEVICES node and append the new one.
 */
#include "pages/connect/connect_previous_connection.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include "base/log.h"
#include "base/thread_checks.h"
#include "device_link/midi_device_lists.h"
#include "state/device_identity.h"
#include "state/identifiers.h"

namespace
{
// The port's name in the port layer's current list (virtual ports included), or empty.
template <typename Port>
juce::String midiDeviceNameForIdentifier (const juce::String& identifier)
{
    // The match is by identifier; the name is only the result. Callers take an empty name to mean
    // that the port is gone.
    for (const auto& port : norvane::juce_tools::getAvailableMidiDevices<Port>())
        if (port.identifier == identifier)
            return port.name;
    return {};
}
} // namespace

void connectPreviousConnection (juce::ValueTree connection, juce::ValueTree devices, const juce::String& osFile)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! connection.isValid())
    {
        ferrin::log::error ("Connection failed: Not a valid connection object.");
        return;
    }

    // Only the first pair flagged available is tried. If one of its ports has left the list since,
    // the call fails below and does not go on to a later pair.
    juce::ValueTree pair;
    for (const auto& child : connection)
    {
        if (static_cast<bool> (child.getProperty (IDs::DeviceAvailable, false)))
        {
            pair = child;
            break;
        }
    }
    if (! pair.isValid())
    {
        ferrin::log::error ("No MIDI pairs available.");
        return;
    }

    const auto inputIdentifier = pair.getProperty (IDs::midiInputIdentifier).toString();
    const auto outputIdentifier = pair.getProperty (IDs::midiOutputIdentifier).toString();
    const auto inputName = midiDeviceNameForIdentifier<juce::MidiInput> (inputIdentifier);
    if (inputName.isEmpty())
    {
        ferrin::log::error ("Connection failed: Not a valid Input Name.");
        return;
    }
    const auto outputName = midiDeviceNameForIdentifier<juce::MidiOutput> (outputIdentifier);
    if (outputName.isEmpty())
    {
        ferrin::log::error ("Connection failed: Not a valid Output Name.");
        return;
    }

    // One device is connected at a time.
    if (devices.getNumChildren() > 0)
        devices.removeAllChildren (nullptr);

    // The node is filled while it stands alone and appended last, so a listener on DEVICES is told
    // of one added child with its properties already set, not of a half-filled node.
    juce::ValueTree device (IDs::DEVICE);
    device.setProperty (IDs::name, inputName, nullptr);
    device.setProperty (IDs::transportProtocol, "MIDI", nullptr);
    device.setProperty (IDs::midiInputName, inputName, nullptr);
    device.setProperty (IDs::midiOutputName, outputName, nullptr);
    device.setProperty (IDs::midiInputIdentifier, inputIdentifier, nullptr);
    device.setProperty (IDs::midiOutputIdentifier, outputIdentifier, nullptr);
    device.setProperty (IDs::tryConnect, true, nullptr);
    device.setProperty (IDs::connected, false, nullptr);
    // Derived from the node itself, so it comes after the names and identifiers have been set.
    device.setProperty (IDs::deviceIndex, deviceUidFromTree (device), nullptr);
    if (osFile.isNotEmpty())
        device.setProperty (IDs::osFile, osFile, nullptr);
    devices.appendChild (device, nullptr);
}
