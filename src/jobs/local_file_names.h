#pragma once

#include <juce_core/juce_core.h>

// Names that come from a device, made safe to use as the name of a computer file: separators
// ("/" and "\"), control characters and a name of dots alone ("." or "..") become "_", so that the
// name cannot leave the folder it is saved in.
juce::String harmlessFileName (const juce::String& deviceName);

// A file named `name` + `suffix` in `folder` that does not exist yet: name.wav, else name(2).wav,
// name(3).wav and so on. `name` must already be harmless; a leading "~" stays part of the name
// (juce::File::getChildFile alone would take it for a home folder).
juce::File nonexistentFileIn (const juce::File& folder, const juce::String& name, const juce::String& suffix);
