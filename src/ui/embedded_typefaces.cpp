/*
 * Makes the program's typefaces from font data built into the binary, and sized icon fonts from
 * two of them. Each face is created on first use in a function-local static and then shared by
 * later calls, so the data is parsed once. Text faces get a wrapper for missing characters; icon
 * faces do not.
 */
#include "ui/embedded_typefaces.h"

#include "ui/font_norvane.h"
#include "ui/typeface_with_fallback.h"

#include <FerrinFonts.h>

#include <array>

namespace
{
juce::Typeface::Ptr fromData (const char* data, int size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    // Checked in debug builds only; in a release build a face that failed to load is returned as
    // it is.
    jassert (face != nullptr && face->getName().isNotEmpty());
    return face;
}

// A text face: characters it lacks are drawn with a system face that has them.
juce::Typeface::Ptr textFaceFromData (const char* data, int size)
{
    // The wrapper gets the raw data as well as the face made from it.
    return new TypefaceWithFallback (fromData (data, size), data, (size_t) size);
}

juce::Font atHeight (juce::Typeface::Ptr face, float height)
{
    juce::Font font (face);
    font.setHeight (height);
    return font;
}
} // namespace

// The first call builds all six faces, whichever one is asked for.
juce::Typeface::Ptr getTextTypeface (TextFace face)
{
    // In the order of TextFace.
    static const std::array<juce::Typeface::Ptr, 6> faces {
        textFaceFromData (FerrinFonts::InterRegular_otf, FerrinFonts::InterRegular_otfSize),
        textFaceFromData (FerrinFonts::InterItalic_otf, FerrinFonts::InterItalic_otfSize),
        textFaceFromData (FerrinFonts::InterMedium_otf, FerrinFonts::InterMedium_otfSize),
        textFaceFromData (FerrinFonts::InterBold_otf, FerrinFonts::InterBold_otfSize),
        textFaceFromData (FerrinFonts::InterDisplayLight_otf, FerrinFonts::InterDisplayLight_otfSize),
        textFaceFromData (FerrinFonts::InterDisplayMediumItalic_otf, FerrinFonts::InterDisplayMediumItalic_otfSize),
    };
    // The enum value is the index, with no range check, so a new TextFace needs its entry at the
    // same position and a larger array size.
    return faces[(size_t) face];
}

juce::Typeface::Ptr getFontAwesomeTypeface()
{
    static const auto face = fromData (FerrinFonts::fontawesomewebfont_ttf, FerrinFonts::fontawesomewebfont_ttfSize);
    return face;
}

juce::Typeface::Ptr getFontNorvaneTypeface()
{
    // This face comes from a function of its own instead of an embedded font file.
    static const auto face = makeFontNorvaneTypeface();
    return face;
}

// Only the small font object is new on each call; the typeface behind it is the shared one.
juce::Font getIconFontAwesome (float height)
{
    return atHeight (getFontAwesomeTypeface(), height);
}

juce::Font getIconFontNorvane (float height)
{
    return atHeight (getFontNorvaneTypeface(), height);
}
