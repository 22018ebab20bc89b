#pragma once

#include <juce_graphics/juce_graphics.h>

// Faces installed on the computer that draw characters the embedded text faces lack (Japanese,
// Chinese, Korean, many symbols), found through fontconfig. A face is read once and kept until
// the program exits; the answer for each character is remembered, also when no installed face
// has it. Safe to call from any thread.

// A system face with an outline for the character, or nullptr when none is installed.
juce::Typeface::Ptr systemFaceWithCharacter (juce::juce_wchar character);
