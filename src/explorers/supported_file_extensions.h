#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The file extensions (each with its leading ".") that the explorers and the drop page accept from
// the computer: those of the audio formats this build can read, less the container and codec
// extensions the devices do not take, then ".zip" (backup archives and packages).
juce::StringArray getSupportedFileExtensions();

// The merge behind getSupportedFileExtensions, given each registered format's extensions in
// registration order: exact, case-sensitive comparisons; first occurrence wins; ".zip" last.
juce::StringArray mergeSupportedFileExtensions (const std::vector<juce::StringArray>& extensionsPerFormat);
