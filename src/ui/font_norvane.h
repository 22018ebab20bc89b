#pragma once

#include <juce_graphics/juce_graphics.h>

// Builds FontNorvane, the program's own icon face, from outlines drawn in code. Its glyphs sit on
// the letters listed in icon_glyphs.h; every other character falls back to the default text face.
// Use getFontNorvaneTypeface() (embedded_typefaces.h), which builds it once.
juce::Typeface::Ptr makeFontNorvaneTypeface();
