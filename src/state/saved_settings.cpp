/*
 * Carries the device and column trees between the running program and its settings, as XML text.
 * Saving first strips the live device tree of what must not outlast the session, then writes both
 * trees. Restoring treats the stored text as possibly absent, damaged or edited: it checks types,
 * ports and sizes, converts values back from text, and leaves the live trees as they are when
 * nothing fits.
 */
#include "state/saved_settings.h"

#include "base/bounded_xml.h"
#include "state/identifiers.h"
#include "state/method_support.h"

namespace
{
// Gives an invalid tree when the key is absent or its text does not parse. Callers need no
// separate error path: such a tree has no children to loop over and fails isValid.
juce::ValueTree loadSubtree (const juce::PropertySet& settings, const juce::String& key)
{
    if (auto xml = BoundedXml::parse (settings.getValue (key)))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

// XML keeps every property as text; give the non-text ones back their types so that comparisons
// and change detection behave as they do for values written in this session.
void restoreDevicePropertyTypes (juce::ValueTree device)
{
    // Only properties that are present are converted, so a missing one stays missing instead of
    // turning into 0. The text "3" becomes the number 3.
    for (const auto& name : { IDs::productType, IDs::deviceIndex, IDs::hostPort })
        if (device.hasProperty (name))
            device.setProperty (name, (int) device[name], nullptr);

    for (const auto& name : { IDs::connected, IDs::tryConnect })
        if (device.hasProperty (name))
            device.setProperty (name, (bool) device[name], nullptr);

    // Read as 64 bits, because a cast to int would cut off the upper half of a large id.
    if (device.hasProperty (IDs::deviceUID))
        device.setProperty (IDs::deviceUID, (juce::int64) device[IDs::deviceUID], nullptr);
}
} // namespace

void prepareDevicesForSaving (juce::ValueTree devices)
{
    // Removal waits until the loop is over: taking a child out while iterating would shift the
    // ones behind it and skip a device.
    juce::Array<juce::ValueTree> notMidi;
    for (auto device : devices)
    {
        // A device without a protocol property reads as empty text here and is dropped like any
        // other that is not MIDI.
        if (device.getProperty (IDs::transportProtocol, juce::String()).toString() != "MIDI")
            notMidi.add (device);
        else
            device.setProperty (IDs::connected, false, nullptr);

        removeMethodProperties (device);
        device.removeProperty (IDs::osFile, nullptr);
    }

    for (const auto& device : notMidi)
        devices.removeChild (device, nullptr);
}

void saveDevicesAndColumns (juce::ValueTree devices, const juce::ValueTree& columns, juce::PropertySet& settings)
{
    prepareDevicesForSaving (devices);

    // An invalid tree gives no XML, and the value stored earlier under the key then stays.
    if (auto xml = devices.createXml())
        settings.setValue (midiDevicesSettingKey, xml.get());
    if (auto xml = columns.createXml())
        settings.setValue (columnsSettingKey, xml.get());
}

void restoreSavedDevice (juce::ValueTree devices, const juce::PropertySet& settings,
                         const juce::StringArray& presentInputIdentifiers,
                         const juce::StringArray& presentOutputIdentifiers)
{
    // A device that is already in the tree wins over the saved one.
    if (devices.getNumChildren() > 0)
        return;

    for (const auto& saved : loadSubtree (settings, midiDevicesSettingKey))
    {
        if (! saved.hasType (IDs::DEVICE))
            continue;

        const auto input = saved.getProperty (IDs::midiInputIdentifier, juce::String()).toString();
        const auto output = saved.getProperty (IDs::midiOutputIdentifier, juce::String()).toString();
        // Both ports must be there; a device with only its input present is passed over and the
        // next saved one is tried.
        if (! presentInputIdentifiers.contains (input) || ! presentOutputIdentifiers.contains (output))
            continue;

        // The saved node still belongs to the loaded tree, and a node can have only one parent, so
        // a copy is what gets added.
        auto device = saved.createCopy();
        restoreDevicePropertyTypes (device);
        device.setProperty (IDs::connected, false, nullptr);
        // Never saved, so a settings file that has them was not written by us: support flags only
        // hold after a ping answer, and an OS image is sent only when the user asks for it.
        removeMethodProperties (device);
        device.removeProperty (IDs::osFile, nullptr);
        // Added last, so that listeners on the device tree first see the node with its types
        // restored and its stale properties gone.
        devices.appendChild (device, nullptr);
        return;
    }
}

void restoreSavedColumns (juce::ValueTree columns, const juce::PropertySet& settings)
{
    const auto saved = loadSubtree (settings, columnsSettingKey);
    // Columns are matched by position alone, so with another number of them the pairing would mean
    // nothing.
    if (! saved.isValid() || saved.getNumChildren() != columns.getNumChildren())
        return;

    for (int i = 0; i < columns.getNumChildren(); ++i)
    {
        const auto from = saved.getChild (i);
        auto to = columns.getChild (i);
        // Values are set one by one on the live column, which keeps its identity and its other
        // properties. An absent text becomes empty and an absent number 0.
        to.setProperty (IDs::computercwd, from.getProperty (IDs::computercwd, juce::String()).toString(), nullptr);
        to.setProperty (IDs::dataSource, (int) from.getProperty (IDs::dataSource, 0), nullptr);
        to.setProperty (IDs::targetMachine, (int) from.getProperty (IDs::targetMachine, 0), nullptr);
        to.setProperty (IDs::cwd, from.getProperty (IDs::cwd, juce::String()).toString(), nullptr);
    }
}
