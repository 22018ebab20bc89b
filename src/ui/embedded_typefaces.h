#pragma once

#include <juce_graphics/juce_graphics.h>

// The typefaces built into the program. Each is created from its embedded data on first use and
// kept until the program exits. Only characters the embedded text faces lack (Japanese, Chinese,
// Korean, many symbols) are drawn with a face installed on the computer (typeface_with_fallback.h).
// Components do not call the text-face accessors: they ask for a face by name (typeface_names.h)
// and the look-and-feel maps the name. The icon fonts are handed out directly.

// The six text faces, in the order in which LookAndFeelNorvane::getTypefaceForFont compares names.
enum class TextFace
{
    text55, // regular
    text56, // italic
    text65, // medium
    text75, // bold
    text45, // light (display cut)
    text66  // medium italic (display cut)
};

// The face of a text weight; the first call creates all six.
juce::Typeface::Ptr getTextTypeface (TextFace face);

// FontAwesome 4.7.0 (code points in icon_glyphs.h).
juce::Typeface::Ptr getFontAwesomeTypeface();

// The program's own icon face, drawn in code (font_norvane.h).
juce::Typeface::Ptr getFontNorvaneTypeface();

// Icon fonts at a height (clamped by juce::Font to 0.1 to 10000). The font carries its typeface
// itself, so it does not depend on which look-and-feel is the default. Changing its style or name
// afterwards would drop the typeface: use the font as it is returned, or with another height.
juce::Font getIconFontAwesome (float height);
juce::Font getIconFontNorvane (float height);
