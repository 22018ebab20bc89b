#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Routines of the explorers' drag and drop, where dragged items travel as the XML text of a
// ValueTree made by the application itself.

// The tree the text describes, or an invalid tree (and one error line in the log) for text that is
// not XML or not safe for the XML parser (the bounded parse).
juce::ValueTree valueTreeFromXmlString (const juce::String& xml);

// The three-line summary a drop target shows: "Copy <count> item(s) to", the destination, and
// " on <device>".
juce::String makeCopyDescription (int count, const juce::String& deviceName, const juce::String& destination);
