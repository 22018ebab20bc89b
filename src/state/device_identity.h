#pragma once

#include <cstdint>

#include <juce_data_structures/juce_data_structures.h>

// The device index names a device everywhere (registry key, "deviceIndex", explorer columns).
// It depends only on how the device is reached, so it is the same in every session; 0 means none.

int midiDeviceUid (const juce::String& inputIdentifier, const juce::String& outputIdentifier);
int engineDeviceUid (const juce::String& host, int port, juce::int64 deviceUID);
int deviceUidFromTree (juce::ValueTree deviceNode);
