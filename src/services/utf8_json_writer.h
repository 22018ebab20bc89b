#pragma once

#include <string>

#include <juce_core/juce_core.h>

namespace norvane::juce_tools
{
// The text juce::JSON::toString writes for `value` (several lines, CRLF line ends, two-space
// indent, at most `maximumDecimalPlaces` decimals), except in strings: characters outside ASCII
// are written as UTF-8 bytes rather than escaped, and control characters are written as JSON
// escapes ("\u0007" where JUCE 7 writes a bell as "\a", which JSON does not have).
std::string toUtf8Json (const juce::var& value, int maximumDecimalPlaces = 15);
} // namespace norvane::juce_tools
