#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

// Whether a computer file with this name is a project file that a device reporting `deviceId`
// accepts as it is (so that its size on the computer is the size to transfer). Names are
// classified by their extension: the text after the last ".", the whole name when it has none.
bool deviceFamilyAcceptsFile (uint8_t deviceId, const juce::String& fileName);
