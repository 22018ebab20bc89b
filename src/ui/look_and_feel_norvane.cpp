/*
 * Sets up the look-and-feel's colours and default typeface, and answers JUCE's requests for faces
 * and fonts. The constructor computes the colour table from the scheme built here. The font
 * getters only pair a face name with a height; JUCE later hands such a font to getTypefaceForFont,
 * which turns the name into an embedded face.
 */
#include "ui/look_and_feel_norvane.h"

#include "ui/embedded_typefaces.h"
#include "ui/typeface_names.h"

#include <array>

LookAndFeelNorvane::LookAndFeelNorvane()
    : huePalettes (makeHuePalettes()),
      colourScheme (makeDefaultColourScheme())
{
    // Also empties JUCE's typeface cache, so that no face chosen by another look-and-feel stays.
    setDefaultSansSerifTypefaceName (TypefaceNames::text55);
    // Runs after the base constructor has stored its own colours and after colourScheme is
    // initialised, since the table is computed from it.
    applyColourScheme();
}

LookAndFeelNorvane::~LookAndFeelNorvane() = default;

juce::LookAndFeel_V4::ColourScheme LookAndFeelNorvane::makeDefaultColourScheme()
{
    // Values are matched to roles by position alone, so a swapped pair still compiles.
    return { 0xff1e1e1e,   // windowBackground
             0xff1e1e1e,   // widgetBackground
             0xff2b2b2b,   // menuBackground
             0xff646464,   // outline
             0xfff0f0f0,   // defaultText
             0xff646464,   // defaultFill
             0xfff0f0f0,   // highlightedText
             0xff646464,   // highlightedFill
             0xfff0f0f0 }; // menuText
}

juce::Typeface::Ptr LookAndFeelNorvane::getTypefaceForFont (const juce::Font& font)
{
    struct NamedFace
    {
        const char* name;
        TextFace face;
    };

    static constexpr std::array<NamedFace, 6> byName { {
        { TypefaceNames::text55, TextFace::text55 },
        { TypefaceNames::text56, TextFace::text56 },
        { TypefaceNames::text65, TextFace::text65 },
        { TypefaceNames::text75, TextFace::text75 },
        { TypefaceNames::text45, TextFace::text45 },
        { TypefaceNames::text66, TextFace::text66 },
    } };

    const auto name = font.getTypefaceName();

    for (const auto& entry : byName)
        if (name == entry.name)
            return getTextTypeface (entry.face);

    // Boldness counts for the default name only: a bold font with an unlisted name still falls
    // through to text55.
    if (name == juce::Font::getDefaultSansSerifFontName() && font.isBold())
        return getTextTypeface (TextFace::text65);

    return getTextTypeface (TextFace::text55);
}

juce::Font LookAndFeelNorvane::getAlertWindowTitleFont()
{
    return { TypefaceNames::text75, 18.0f, juce::Font::plain };
}

juce::Font LookAndFeelNorvane::getAlertWindowMessageFont()
{
    return { TypefaceNames::text55, 16.0f, juce::Font::plain };
}

juce::Font LookAndFeelNorvane::getAlertWindowFont()
{
    return { TypefaceNames::text55, 14.0f, juce::Font::plain };
}

juce::Font LookAndFeelNorvane::getPopupMenuFont()
{
    // withPointHeight replaces the 800, so baseFontHeight alone decides the size.
    return juce::Font (TypefaceNames::text55, 800.0f, juce::Font::plain).withPointHeight (baseFontHeight);
}

juce::Font LookAndFeelNorvane::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return { TypefaceNames::text55, 12.0f, juce::Font::plain };
}
