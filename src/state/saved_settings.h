#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The DEVICES and COLUMNS subtrees as the per-user settings keep them: their XML form under
// these keys.
inline const juce::String midiDevicesSettingKey { "MIDIDEVICES" };
inline const juce::String columnsSettingKey { "COLUMNS" };

// At shutdown: drops devices not reached over MIDI and leaves the others disconnected, without
// the per-method flags and without a pending OS image.
void prepareDevicesForSaving (juce::ValueTree devices);

// Prepares the devices, then stores both subtrees.
void saveDevicesAndColumns (juce::ValueTree devices, const juce::ValueTree& columns, juce::PropertySet& settings);

// Adds a disconnected copy of the first saved device whose two ports are present now, unless a
// device node exists already.
void restoreSavedDevice (juce::ValueTree devices, const juce::PropertySet& settings,
                         const juce::StringArray& presentInputIdentifiers,
                         const juce::StringArray& presentOutputIdentifiers);

// Copies each saved column's folders, data source and target onto the live column at the same
// position; a saved set of another size is ignored.
void restoreSavedColumns (juce::ValueTree columns, const juce::PropertySet& settings);
