#pragma once

#include <juce_core/juce_core.h>

// The device-side data source whose view fits a computer file, chosen from its name alone:
// 1 samples, 2 presets on the raw file system, 3 projects, 4 sound banks, 5 presets in the data store.
int dataSourceFromFileName (const juce::String& fileName);

// The extension of a computer path with its dot: from the last "." to the end, when that "." follows
// the last folder separator of the platform; empty otherwise.
juce::String extensionWithDot (const juce::String& fileName);
