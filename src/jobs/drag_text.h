#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Routines of the explorers' drag and drop, where dragged items travel as the XML text of a
// ValueTree made by the application itself.

// A drag text carries one element per dragged row, so its size grows with the rows: the caps meant
// for files and settings values (4,096 elements, 1 MiB) refused a drag of some 4,000 files. It is
// capped instead at a size no drag of a user's reaches, and at a nesting of a few levels (it has
// two), which is what bounds the parser's recursion.
inline constexpr size_t maxDragTextBytes = size_t { 256 } << 20;
inline constexpr int maxDragTextDepth = 8;

// The tree the text describes, or an invalid tree (and one error line in the log, showing the
// start of the text and its length) for text that is not XML or not safe for the XML parser.
juce::ValueTree valueTreeFromXmlString (const juce::String& xml);

// Why valueTreeFromXmlString gives no tree for this text: the reason a refused drop lists.
juce::String whyDragTextIsRefused (const juce::String& xml);

// The three-line summary a drop target shows: "Copy <count> item(s) to", the destination, and
// " on <device>".
juce::String makeCopyDescription (int count, const juce::String& deviceName, const juce::String& destination);
