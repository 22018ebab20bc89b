#pragma once

#include <juce_core/juce_core.h>

// Names and paths that come from a device become computer file names, computer path components and
// entries of archives that other tools unpack. A device may list any bytes as a name; none of them
// may take a path out of the folder it is put in.

// One name from a device as a single path component: "/", "\" and control characters become "_",
// and a name of dots alone ("." or "..") has its dots replaced by "_". An empty name stays empty:
// each caller has its own name for a blank one.
juce::String localNameFromDevice (const juce::String& deviceName);

// A "/"-separated device path (relative or not) as a relative path with "/" between its parts:
// empty parts are dropped and each of the others goes through localNameFromDevice, so
// /samples/drums/kick gives samples/drums/kick and /samples/../../x gives samples/__/__/x.
juce::String localRelativePathFromDevice (const juce::String& devicePath);

// The file or folder at `relativePath` below `folder`, every part taken literally: a leading "~"
// stays part of the first name (juce::File::getChildFile alone would take it for a home folder, and
// "~x" for the home folder of the user x). The parts must already be harmless (localNameFromDevice,
// localRelativePathFromDevice); an empty path gives `folder`.
juce::File literalChildFile (const juce::File& folder, const juce::String& relativePath);

// A file named `name` + `suffix` in `folder` that does not exist yet: name.wav, else name(2).wav,
// name(3).wav and so on (name2.wav, name3.wav without brackets). `name` must already be harmless;
// it is taken literally, as by literalChildFile.
juce::File nonexistentFileIn (const juce::File& folder, const juce::String& name, const juce::String& suffix, bool putNumbersInBrackets = true);
