/*
 * Keeps a tree of remembered connections in step with the devices tree and the MIDI ports present,
 * and saves it as XML. The constructor loads the saved text, drops unusable entries and refreshes
 * once before it starts to listen. After that the tree callbacks change entries at once and ask
 * for an async update, while the poller's callback only asks for one. The update ends in
 * refreshList, which works out availability, sorts, renews the rows and writes the setting, so a
 * burst of changes costs one refresh.
 */
#include "pages/connect/previously_used.h"

#include <set>

#include "base/log.h"
#include "base/thread_checks.h"
#include "state/identifiers.h"
#include "state/tree_properties.h"
#include "ui/typeface_names.h"

using namespace PreviousConnections;

namespace
{
// The list is read under its own mutex and the returned set is a copy, so later look-ups need no
// lock.
std::set<juce::String> identifiersOf (std::mutex& mutex, const std::vector<juce::MidiDeviceInfo>& list)
{
    std::set<juce::String> identifiers;
    const std::lock_guard<std::mutex> guard (mutex);
    for (const auto& port : list)
        identifiers.insert (port.identifier);
    return identifiers;
}
} // namespace

PreviouslyUsed::PreviouslyUsed (juce::ValueTree devicesNode, juce::ApplicationProperties& userSettings, DevicePoller& devicePoller)
    : devices (std::move (devicesNode)), settings (userSettings), poller (devicePoller)
{
    juce::String saved;
    if (auto* file = settings.getUserSettings())
        saved = file->getValue (settingName, {});
    const auto stored = parseSetting (saved);
    if (stored.isValid())
    {
        // The contents are copied into the existing node rather than assigning the parsed tree:
        // listBox holds a handle to this same node and would go on showing the old one.
        previous.copyPropertiesFrom (stored, nullptr);
        // A node can have only one parent, so each child is copied instead of being pulled out of
        // the tree that is being looped over.
        for (const auto& child : stored)
            previous.appendChild (child.createCopy(), nullptr);
    }

    // Entries whose device never reported a guid, or that lost their pairs, are forgotten.
    juce::Array<juce::ValueTree> forgotten;
    for (auto connection : previous)
    {
        // The flag saved by the last run says nothing about this one.
        connection.setProperty (IDs::connected, false, nullptr);
        if (connection.getNumChildren() == 0 || ! connection.hasProperty (IDs::guid))
            forgotten.add (connection);
    }
    // Removed in a second pass, because taking children out during the loop above would make it
    // skip entries.
    for (const auto& connection : forgotten)
        previous.removeChild (connection, nullptr);

    heading.setJustificationType (juce::Justification::topLeft);
    heading.setFont (juce::Font (TypefaceNames::text45, "Regular", 26.0f).withPointHeight (26.0f));
    heading.setBorderSize ({});
    heading.setColour (SmallLabel::textColourId, juce::Colour (0xfff0f0f0));
    addAndMakeVisible (heading);

    // Runs before the listeners are added, so its own changes to the tree call nothing back here.
    refreshList();

    devices.addListener (this);
    previous.addListener (this);
    addAndMakeVisible (listBox);
}

PreviouslyUsed::~PreviouslyUsed()
{
    // An AsyncUpdater must not be destroyed with an update pending. The tree is still written
    // below, so no entry is lost with the cancelled refresh.
    cancelPendingUpdate();
    devices.removeListener (this);
    previous.removeListener (this);
    writeSetting();
}

void PreviouslyUsed::writeSetting()
{
    const auto xml = previous.isValid() ? previous.toXmlString() : juce::String();
    // Compared with the text handed over last, so a refresh that changed nothing leaves the
    // settings alone.
    if (xml == writtenSetting)
        return;
    writtenSetting = xml;
    if (auto* file = settings.getUserSettings())
        file->setValue (settingName, xml);
}

void PreviouslyUsed::resized()
{
    const auto headingHeight = std::min (getHeight(), 40);
    heading.setBounds (0, 0, getWidth(), headingHeight);
    listBox.setBounds (0, headingHeight, getWidth(), getHeight() - headingHeight);
}

void PreviouslyUsed::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // This object listens to PREVIOUS as well, so its own edits of connections and pairs arrive
    // here too; the type test ends them before they can cause another refresh.
    if (! tree.hasType (IDs::DEVICE)
        || ! (property == IDs::name || property == IDs::osVersion || property == IDs::connected || property == IDs::guid))
        return;

    auto connection = findConnection (previous, propertyText (tree, IDs::midiInputIdentifier), propertyText (tree, IDs::midiOutputIdentifier));
    if (! connection.isValid())
    {
        ferrin::log::error ("Could not find valid connection to update.");
        return;
    }
    updateConnectionFromDevice (tree, connection);
    // The guid just copied may belong to an entry remembered under other ports, and that is when
    // the two become one.
    removeDuplicateConnections();
    triggerAsyncUpdate();
}

void PreviouslyUsed::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! child.hasType (IDs::DEVICE))
        return;

    const auto input = propertyText (child, IDs::midiInputIdentifier);
    const auto output = propertyText (child, IDs::midiOutputIdentifier);
    // A remembered pair keeps its entry. A new entry starts without a guid, which the property
    // callback copies once the device reports it.
    if (! findConnection (previous, input, output).isValid())
    {
        juce::ValueTree connection (CONNECTION);
        connection.setProperty (IDs::midiInputIdentifier, input, nullptr);
        connection.setProperty (IDs::midiOutputIdentifier, output, nullptr);
        connection.setProperty (IDs::name, propertyText (child, IDs::name), nullptr);
        connection.appendChild (makePair (input, output), nullptr);
        previous.appendChild (connection, nullptr);
    }
    triggerAsyncUpdate();
}

void PreviouslyUsed::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (child.hasType (IDs::DEVICE))
    {
        auto connection = findConnection (previous, propertyText (child, IDs::midiInputIdentifier), propertyText (child, IDs::midiOutputIdentifier));
        if (connection.isValid())
        {
            connection.setProperty (IDs::connected, false, nullptr);
            triggerAsyncUpdate();
        }
    }
    else if (parent == previous)
    {
        // A merged-away entry shifts the rows behind it.
        triggerAsyncUpdate();
    }
}

void PreviouslyUsed::handleAsyncUpdate()
{
    refreshList();
}

void PreviouslyUsed::midiDevicesChanged (DevicePoller&)
{
    triggerAsyncUpdate();
}

void PreviouslyUsed::removeDuplicateConnections()
{
    for (const auto& duplicate : findDuplicateConnections (previous))
        previous.removeChild (duplicate, nullptr);
}

void PreviouslyUsed::updateAvailability()
{
    // One copy of each list per refresh, each under its own lock: a copy per pair made the refresh
    // grow with the square of the remembered devices.
    const auto inputs = identifiersOf (poller.midiInputsMutex, poller.midiInputs);
    const auto outputs = identifiersOf (poller.midiOutputsMutex, poller.midiOutputs);

    for (auto connection : previous)
    {
        bool anyAvailable = false;
        for (auto pair : connection)
        {
            // Both ports must belong to the same pair: the input of one pair and the output of
            // another do not make a device available.
            const bool available = inputs.count (propertyText (pair, IDs::midiInputIdentifier)) > 0
                && outputs.count (propertyText (pair, IDs::midiOutputIdentifier)) > 0;
            pair.setProperty (IDs::DeviceAvailable, available, nullptr);
            anyAvailable = anyAvailable || available;
            // Holds the running result, so the value after the last pair stands: pairs that are
            // missing, present, missing leave true.
            connection.setProperty (IDs::DeviceAvailable, anyAvailable, nullptr);
        }
        if (! anyAvailable)
            connection.setProperty (IDs::connected, false, nullptr);
    }
    // The last argument asks for a stable sort. It has to follow the loop above, whose flags it
    // compares.
    previous.sort (comparator, nullptr, true);
}

void PreviouslyUsed::refreshList()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Comes before updateContent, because the list box counts the available entries and then takes
    // its rows from the front of the tree.
    updateAvailability();
    listBox.updateContent();
    listBox.repaint();
    resized();
    writeSetting();
}
