#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Routines of the explorers' drag and drop, where dragged items travel as the XML text of a
// ValueTree made by the application itself. The XML parser has no nesting limit: text from
// outside the application needs its depth bounded before it comes here.

// The tree the text describes, or an invalid tree (and one error line in the log) for text that is
// not XML.
juce::ValueTree valueTreeFromXmlString (const juce::String& xml);

// The three-line summary a drop target shows: "Copy <count> item(s) to", the destination, and
// " on <device>".
juce::String makeCopyDescription (int count, const juce::String& deviceName, const juce::String& destination);
