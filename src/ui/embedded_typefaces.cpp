#include "ui/embedded_typefaces.h"

#include "ui/font_norvane.h"

#include <FerrinFonts.h>

#include <array>

namespace
{
juce::Typeface::Ptr fromData (const char* data, int size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    jassert (face != nullptr && face->getName().isNotEmpty());
    return face;
}

juce::Font atHeight (juce::Typeface::Ptr face, float height)
{
    juce::Font font (face);
    font.setHeight (height);
    return font;
}
} // namespace

juce::Typeface::Ptr getTextTypeface (TextFace face)
{
    // In the order of TextFace.
    static const std::array<juce::Typeface::Ptr, 6> faces {
        fromData (FerrinFonts::InterRegular_otf, FerrinFonts::InterRegular_otfSize),
        fromData (FerrinFonts::InterItalic_otf, FerrinFonts::InterItalic_otfSize),
        fromData (FerrinFonts::InterMedium_otf, FerrinFonts::InterMedium_otfSize),
        fromData (FerrinFonts::InterBold_otf, FerrinFonts::InterBold_otfSize),
        fromData (FerrinFonts::InterDisplayLight_otf, FerrinFonts::InterDisplayLight_otfSize),
        fromData (FerrinFonts::InterDisplayMediumItalic_otf, FerrinFonts::InterDisplayMediumItalic_otfSize),
    };
    return faces[(size_t) face];
}

juce::Typeface::Ptr getFontAwesomeTypeface()
{
    static const auto face = fromData (FerrinFonts::fontawesomewebfont_ttf, FerrinFonts::fontawesomewebfont_ttfSize);
    return face;
}

juce::Typeface::Ptr getFontNorvaneTypeface()
{
    static const auto face = makeFontNorvaneTypeface();
    return face;
}

juce::Font getIconFontAwesome (float height)
{
    return atHeight (getFontAwesomeTypeface(), height);
}

juce::Font getIconFontNorvane (float height)
{
    return atHeight (getFontNorvaneTypeface(), height);
}
