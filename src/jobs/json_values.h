#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

// Reading values of parsed JSON documents from files and devices. JUCE's own conversions cast
// an out-of-range double to an integer, which is undefined; these saturate instead.
namespace ferrin::json
{
// True when `object` has a property `name` that is not a method.
bool isPresent (const juce::var& object, const juce::Identifier& name);

// The framework's text of a value; the empty text for a missing property.
juce::String text (const juce::var& value);

// The integer value of a number, a bool, or the number at the start of a text, saturated to the
// type's range.
int64_t toInt64 (const juce::var& value);
int toInt (const juce::var& value);
} // namespace ferrin::json
