#pragma once

#include <juce_core/juce_core.h>

// Names that come from a device become parts of computer paths. A device may list any bytes as a
// name; none of them may take a path out of the folder the user chose.

// One name from a device as a single computer path component: "/", "\" and control characters
// become "_", and a name that is empty, "." or ".." becomes underscores.
juce::String localNameFromDevice (const juce::String& deviceName);

// A "/"-separated device path (relative or not) as a relative computer path with "/" between its
// components: empty components are dropped and each of the others goes through
// localNameFromDevice.
juce::String localRelativePathFromDevice (const juce::String& devicePath);
