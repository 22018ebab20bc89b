#pragma once

#include <juce_core/juce_core.h>

// Names and paths that come from a device, made fit to name files on the computer and entries of
// an archive that other tools unpack: nothing in them may climb out of the folder they are put in.

// One name as a file name: "/", "\" and control characters become "_", and a name made of dots
// alone ("." or "..") has its dots replaced by "_". Any other name stays as it is.
juce::String deviceNameOnDisk (const juce::String& name);

// A device path as a relative path with "/" between its parts: empty parts are dropped and each
// part is made harmless as above, so /samples/drums/kick stays samples/drums/kick while
// /samples/../../x becomes samples/__/__/x.
juce::String devicePathOnDisk (const juce::String& devicePath);
