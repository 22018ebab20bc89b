#pragma once

#include <juce_core/juce_core.h>

#include "base/limits.h"

namespace norvane::juce_tools
{
// JSON documents from files, devices and the network never nest deeper than this; JUCE's parser
// recurses once per level and would exhaust the stack on a few tens of thousands.
inline constexpr int maxJsonNesting = ferrin::limits::jsonNesting;

// juce::JSON::parse of `text`, or a void var when the text is not JSON, nests its arrays and
// objects deeper than `maxDepth`, is not well-formed UTF-8, or holds a number of more than 18 digits.
juce::var parseJsonBounded (const juce::String& text, int maxDepth = maxJsonNesting);
} // namespace norvane::juce_tools
