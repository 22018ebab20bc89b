#pragma once

#include <juce_core/juce_core.h>

// Device paths use "/" only; a backslash is an ordinary character here. Positions count code points.

juce::String getFileNameFromPath (juce::String path);
juce::String getLowerCaseExtension (const juce::String& path);
juce::String removeExtension (const juce::String& path);
juce::String ensureTrailingSlash (const juce::String& path);
// Removes one trailing "/" only, and never from the root "/".
juce::String removeTrailingSlash (const juce::String& path);
