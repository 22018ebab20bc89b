/*
 * Checks which face a font name and style lead to, what the icon faces contain, and where
 * characters that the embedded faces lack are drawn from. Many checks compare typeface pointers,
 * so they rest on getTextTypeface and the two icon getters handing out one shared object per face.
 * Tests on the Typefaces fixture work with the look-and-feel from lookAndFeel(), while the
 * installation test brings its own in a scope to compare before, during and after. The later tests
 * climb from single outlines through laid-out runs to painted pixels, with U+10FFFD standing for a
 * character without a glyph.
 */
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/scoped_look_and_feel.h"
#include "testing/ui/snapshot_folder.h"
#include "ui/embedded_typefaces.h"
#include "ui/icon_glyphs.h"
#include "ui/system_fallback_faces.h"
#include "ui/typeface_names.h"
#include "ui/typeface_with_fallback.h"
#include "ui/widgets/table_small_label.h"

#include <FerrinFonts.h>

namespace
{
using ferrin::testing::LookAndFeelTest;

// Gives "none" for a null face, so a failed lookup shows up as a readable mismatch instead of a
// crash.
juce::String describe (const juce::Typeface::Ptr& face)
{
    return face == nullptr ? juce::String ("none") : face->getName() + " " + face->getStyle();
}

class Typefaces : public LookAndFeelTest
{
};

TEST_F (Typefaces, EachNameGetsItsFace)
{
    struct Case
    {
        juce::String name;
        int style;
        TextFace face;
        const char* expected; // family and style of the embedded face
    };

    // JUCE's default names are placeholders that are resolved to a face later, not names of
    // installed families.
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    const auto installed = juce::Font::findAllTypefaceNames();
    // An empty list would make installed[0] an empty string, and the two rows that use it would no
    // longer test the name of a real font.
    ASSERT_FALSE (installed.isEmpty());

    // The rows pin three rules. An exact TypefaceNames entry picks its face whatever the style;
    // the default sans-serif name picks text65 when the bold bit is set and text55 otherwise;
    // other names fall to text55. Bold is tested as a bit: bold and italic together give Inter
    // Medium, italic alone gives Inter Regular.
    const Case cases[] {
        { TypefaceNames::text55, juce::Font::plain, TextFace::text55, "Inter Regular" },
        { TypefaceNames::text56, juce::Font::plain, TextFace::text56, "Inter Italic" }, // not a display cut
        { TypefaceNames::text65, juce::Font::plain, TextFace::text65, "Inter Medium" },
        { TypefaceNames::text75, juce::Font::plain, TextFace::text75, "Inter Bold" },
        { TypefaceNames::text45, juce::Font::plain, TextFace::text45, "Inter Display Light" },
        { TypefaceNames::text66, juce::Font::plain, TextFace::text66, "Inter Display Medium Italic" },
        { TypefaceNames::text55, juce::Font::bold, TextFace::text55, "Inter Regular" }, // the style never changes the face
        { TypefaceNames::text45, juce::Font::italic, TextFace::text45, "Inter Display Light" },
        { sans, juce::Font::bold, TextFace::text65, "Inter Medium" },
        { sans, juce::Font::bold | juce::Font::italic, TextFace::text65, "Inter Medium" },
        { sans, juce::Font::plain, TextFace::text55, "Inter Regular" },
        { sans, juce::Font::italic, TextFace::text55, "Inter Regular" },
        { juce::Font::getDefaultSerifFontName(), juce::Font::plain, TextFace::text55, "Inter Regular" },
        { juce::Font::getDefaultSerifFontName(), juce::Font::bold, TextFace::text55, "Inter Regular" },
        { juce::Font::getDefaultMonospacedFontName(), juce::Font::plain, TextFace::text55, "Inter Regular" },
        { installed[0], juce::Font::plain, TextFace::text55, "Inter Regular" },
        { installed[0], juce::Font::bold, TextFace::text55, "Inter Regular" },
        { "grotesk text 75", juce::Font::plain, TextFace::text55, "Inter Regular" }, // names compare exactly
        { "Grotesk Text 75 ", juce::Font::plain, TextFace::text55, "Inter Regular" },
        { "FontAwesome", juce::Font::plain, TextFace::text55, "Inter Regular" },
    };

    for (const auto& c : cases)
    {
        const juce::Font font (c.name, 12.0f, c.style);
        // Asks the look-and-feel itself, without JUCE's cache in between, so a stale cached face
        // cannot hide a wrong mapping.
        const auto direct = lookAndFeel().getTypefaceForFont (font);
        EXPECT_EQ (direct, getTextTypeface (c.face)) << c.name << " style " << c.style;
        // The pointer check alone would pass if getTextTypeface mixed up two faces, since both
        // sides would then be wrong together. The family and style come from the face itself.
        EXPECT_EQ (describe (direct), c.expected) << c.name << " style " << c.style;
        // Through JUCE's typeface cache, as drawing code reaches it.
        EXPECT_EQ (font.getTypefacePtr(), getTextTypeface (c.face)) << c.name << " style " << c.style;
    }
}

// The pointer comparisons in the other tests mean something only if this holds. Both results are
// alive while they are compared, so a face made anew for each call could not pass by landing on a
// freed address.
TEST_F (Typefaces, EachFaceIsCreatedOnce)
{
    for (auto face : { TextFace::text55, TextFace::text56, TextFace::text65, TextFace::text75, TextFace::text45, TextFace::text66 })
        EXPECT_EQ (getTextTypeface (face), getTextTypeface (face));

    EXPECT_EQ (getFontAwesomeTypeface(), getFontAwesomeTypeface());
    EXPECT_EQ (getFontNorvaneTypeface(), getFontNorvaneTypeface());
}

// The weight is carried by the typeface name, not by the style flags: the alert title is bold
// because it names text75, and its flags stay plain like the others.
TEST_F (Typefaces, FixedFontsOfTheLookAndFeel)
{
    struct Case
    {
        const char* what;
        juce::Font font;
        const char* name;
        float height;
    };

    // Needed only as an argument. The two menu bar rows differ in item index and text, and must
    // still give the same font.
    juce::MenuBarComponent menuBar;
    const Case cases[] {
        { "alert title", lookAndFeel().getAlertWindowTitleFont(), TypefaceNames::text75, 18.0f },
        { "alert message", lookAndFeel().getAlertWindowMessageFont(), TypefaceNames::text55, 16.0f },
        { "alert", lookAndFeel().getAlertWindowFont(), TypefaceNames::text55, 14.0f },
        { "menu bar", lookAndFeel().getMenuBarFont (menuBar, 0, "File"), TypefaceNames::text55, 12.0f },
        { "menu bar, other item", lookAndFeel().getMenuBarFont (menuBar, 3, {}), TypefaceNames::text55, 12.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefaceName(), c.name) << c.what;
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.what;
        EXPECT_EQ (c.font.getStyleFlags(), juce::Font::plain) << c.what;
    }
}

TEST_F (Typefaces, PopupMenuFontHasTheBasePointHeight)
{
    // A fresh look-and-feel has not been installed: base height 10. The installed one has 12.
    LookAndFeelNorvane fresh;
    const auto before = fresh.getPopupMenuFont();
    EXPECT_EQ (before.getTypefaceName(), TypefaceNames::text55);
    // Points are converted from the font height through a ratio taken from the typeface, so the
    // result carries rounding and is compared within 0.001.
    EXPECT_NEAR (before.getHeightInPoints(), 10.0f, 1.0e-3f);

    const auto after = lookAndFeel().getPopupMenuFont();
    EXPECT_EQ (after.getTypefaceName(), TypefaceNames::text55);
    EXPECT_NEAR (after.getHeightInPoints(), 12.0f, 1.0e-3f);
    EXPECT_EQ (after.getStyleFlags(), juce::Font::plain);
}

// Looking up the name "FontAwesome" leads to the text55 face, as the first test shows. An icon
// font therefore has to hold its typeface directly; one built from the name alone would draw with
// the text face.
TEST_F (Typefaces, IconFontsCarryTheirFace)
{
    const auto awesome = getIconFontAwesome (14.0f);
    EXPECT_EQ (awesome.getTypefacePtr(), getFontAwesomeTypeface());
    EXPECT_EQ (awesome.getTypefaceName(), "FontAwesome");
    EXPECT_FLOAT_EQ (awesome.getHeight(), 14.0f);

    const auto norvane = getIconFontNorvane (18.0f);
    EXPECT_EQ (norvane.getTypefacePtr(), getFontNorvaneTypeface());
    EXPECT_EQ (norvane.getTypefaceName(), "FontNorvane");
    EXPECT_FLOAT_EQ (norvane.getHeight(), 18.0f);

    // juce::Font clamps heights; the face stays.
    EXPECT_FLOAT_EQ (getIconFontAwesome (0.0f).getHeight(), 0.1f);
    // JUCE keeps font heights between 0.1 and 10000, so 0 comes back as 0.1 above and a million as
    // 10000 here.
    EXPECT_FLOAT_EQ (getIconFontNorvane (1.0e6f).getHeight(), 10000.0f);
    EXPECT_EQ (getIconFontNorvane (1.0e6f).getTypefacePtr(), getFontNorvaneTypeface());
}

TEST (EmbeddedFonts, FontAwesomeIsVersion470)
{
    // The face name does not tell one release of the font from another, so the byte count of the
    // embedded file stands in for the version. Replacing the font file means changing this number.
    EXPECT_EQ (FerrinFonts::fontawesomewebfont_ttfSize, 165548);
    EXPECT_EQ (describe (getFontAwesomeTypeface()), "FontAwesome Regular");
}

// Every glyph the program draws has an outline of its own in its face. A code point a face lacks
// still gets an outline, that of the face's .notdef glyph (or of the text face, for FontNorvane).
TEST_F (Typefaces, EveryIconGlyphInUseHasAnOutline)
{
    // The order counts: std::equal at the end of the test compares this list with
    // IconGlyphs::fontAwesomeInUse pair by pair, so a new glyph goes to the same position in both.
    const juce::juce_wchar fontAwesome[] { 0xf019, 0xf021, 0xf04b, 0xf04d, 0xf062, 0xf068, 0xf071, 0xf077,
                                           0xf078, 0xf07b, 0xf093, 0xf0fe, 0xf106, 0xf107, 0xf114, 0xf1c6 };
    // The last private-use code point of Unicode. The outline the face returns for it is the one
    // an icon would get if the face lacked it.
    constexpr int absent = 0x10fffd;
    juce::Path notDefined;
    getFontAwesomeTypeface()->getOutlineForGlyph (absent, notDefined);

    for (auto glyph : fontAwesome)
    {
        juce::Path outline;
        EXPECT_TRUE (getFontAwesomeTypeface()->getOutlineForGlyph ((int) glyph, outline)) << std::hex << (int) glyph;
        EXPECT_FALSE (outline.getBounds().isEmpty()) << std::hex << (int) glyph;
        // A true result and a non-empty outline are not enough, because the missing-glyph shape
        // passes both checks. Only the comparison with that shape proves that the icon exists.
        EXPECT_FALSE (outline == notDefined) << std::hex << (int) glyph;
    }

    const auto text = getTextTypeface (TextFace::text55);

    for (auto glyph : { 'D', 'M', 'Q', 'u' })
    {
        juce::Path outline, letter;
        EXPECT_TRUE (getFontNorvaneTypeface()->getOutlineForGlyph (glyph, outline)) << glyph;
        EXPECT_FALSE (outline.getBounds().isEmpty()) << glyph;
        // If FontNorvane lacked one of these characters, its outline would be this very letter
        // from the text face.
        text->getOutlineForGlyph (glyph, letter);
        EXPECT_FALSE (outline == letter) << glyph;
    }

    // The program's lists of glyphs in use are these.
    EXPECT_TRUE (std::equal (std::begin (fontAwesome), std::end (fontAwesome), IconGlyphs::fontAwesomeInUse.begin(),
                             IconGlyphs::fontAwesomeInUse.end()));
}

TEST_F (Typefaces, NorvaneGlyphsSitInTheLineBox)
{
    // A glyph centred by the text's line box is centred on the screen too: the spinner turns in place.
    const auto face = getFontNorvaneTypeface();
    // Outlines have y growing downwards from the baseline at 0, so the line box runs from minus
    // the ascent to the descent. With an ascent of 0.8 and a descent of 0.2 the centre is (0.2 -
    // 0.8) * 0.5 = -0.3, halfway between -0.8 and 0.2.
    const auto lineCentre = (face->getDescent() - face->getAscent()) * 0.5f;

    for (auto glyph : IconGlyphs::fontNorvaneInUse)
    {
        juce::Path outline;
        face->getOutlineForGlyph ((int) glyph, outline);
        const auto bounds = outline.getBounds();
        // Outlines are measured for a font of height 1, so 0.03 allows about half a pixel at the
        // icon height of 18.
        EXPECT_NEAR (bounds.getCentreY(), lineCentre, 0.03f) << (char) glyph;
        // Half the advance width is where centred text puts its middle. A glyph off that point
        // would wobble when rotated.
        EXPECT_NEAR (bounds.getCentreX(), face->getStringWidth (juce::String::charToString (glyph)) * 0.5f, 0.03f) << (char) glyph;
        EXPECT_GE (bounds.getY(), -face->getAscent()) << (char) glyph;
        EXPECT_LE (bounds.getBottom(), face->getDescent()) << (char) glyph;
    }
}

// JUCE caches faces by font name and asks the default look-and-feel only on a miss: installing
// and uninstalling must both drop the faces chosen before.
TEST (TypefaceInstallation, NameMappingFollowsTheDefaultLookAndFeel)
{
    // A font made from a height alone has the default sans-serif name, which the look-and-feel
    // maps to text55, or to text65 in bold.
    const juce::Font sans (12.0f);
    // Looked up before the install so that JUCE's cache already holds a face for this name.
    // Without that entry, the checks in the scope below would pass even if installing dropped
    // nothing.
    const auto system = juce::Font (sans).getTypefacePtr();
    ASSERT_NE (system, nullptr);
    EXPECT_NE (system, getTextTypeface (TextFace::text55));

    {
        ferrin::testing::ScopedNorvaneLookAndFeel installed;
        // Both checks build a new font, because a juce::Font keeps the typeface it has once
        // resolved and would not ask again.
        EXPECT_EQ (juce::Font (12.0f).getTypefacePtr(), getTextTypeface (TextFace::text55));
        EXPECT_EQ (juce::Font (12.0f, juce::Font::bold).getTypefacePtr(), getTextTypeface (TextFace::text65));
    }

    // The scope has ended. If uninstalling left the cache alone, the text55 face chosen inside
    // would still come back here.
    EXPECT_NE (juce::Font (12.0f).getTypefacePtr(), getTextTypeface (TextFace::text55));
}

// No face anywhere has this character: every face draws its missing-glyph box for it.
constexpr juce::juce_wchar noFaceHasIt = 0x10fffd;

// File names from devices and folders hold Japanese, Chinese, Korean and symbols that the embedded
// faces lack: those characters come from a face installed on the computer (scripts/build installs
// one with CJK coverage), not as the missing-glyph box.
TEST_F (Typefaces, CharactersTheEmbeddedFacesLackComeFromASystemFace)
{
    for (auto textFace : { TextFace::text55, TextFace::text75, TextFace::text45 })
    {
        // The raw pointer holds no reference, so the rest of the loop body relies on the getter
        // keeping the face alive.
        auto* face = dynamic_cast<TypefaceWithFallback*> (getTextTypeface (textFace).get());
        ASSERT_NE (face, nullptr);
        EXPECT_TRUE (face->embeddedFaceHas ('A'));
        EXPECT_FALSE (face->embeddedFaceHas (noFaceHasIt));

        // No installed face has this character either, so the fallback finds nothing and the
        // embedded face's own box is what comes back.
        juce::Path box;
        ASSERT_TRUE (face->getOutlineForGlyph ((int) noFaceHasIt, box));
        ASSERT_FALSE (box.isEmpty()) << "the embedded face's missing-glyph box";

        // Starts empty for each text face, because two of them may fall back to the same system
        // face and then rightly share an outline for a character.
        std::vector<juce::Path> outlines;
        // CharPointer_UTF8 decodes the bytes, so the loop steps through whole characters and not
        // single bytes.
        for (auto c : juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe3\x82\xb5\xe3\x83\xb3\xe4\xb8\xad\xed\x95\x9c\xea\xb5\xad\xe2\x99\xab")))
        {
            SCOPED_TRACE (std::to_string ((int) c));
            EXPECT_FALSE (face->embeddedFaceHas (c));
            // Stops the test with a hint about the setup. Otherwise a computer without such a font
            // would fail in the outline checks below and look like a drawing error.
            ASSERT_NE (systemFaceWithCharacter (c), nullptr) << "no installed face has it: run scripts/build";
            juce::Path outline;
            EXPECT_TRUE (face->getOutlineForGlyph ((int) c, outline));
            EXPECT_FALSE (outline.isEmpty());
            EXPECT_FALSE (outline == box);
            // A system face's own missing-glyph shape could differ from the embedded box and slip
            // past the check above, but it would then repeat from one character to the next.
            for (const auto& other : outlines)
                EXPECT_FALSE (outline == other) << "each character its own glyph";
            outlines.push_back (outline);
        }
    }

    EXPECT_EQ (systemFaceWithCharacter (noFaceHasIt), nullptr);
}

TEST_F (Typefaces, MixedTextIsLaidOutRunByRun)
{
    const auto face = getTextTypeface (TextFace::text55);
    const juce::String latin ("kick.wav");
    // Four characters of three bytes each, a space and the eight of "kick.wav" make 13 characters,
    // with the Latin part starting at index 5.
    const auto mixed = juce::String (juce::CharPointer_UTF8 ("\xe3\x82\xb5\xe3\x83\xb3\xe3\x83\x97\xe3\x83\xab ")) + latin;

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions (mixed, glyphs, offsets);
    ASSERT_EQ (glyphs.size(), mixed.length()) << "one glyph per character";
    // The offsets are glyph edges: the start of the first glyph, then the end of each one. 13
    // glyphs therefore need 14 values.
    ASSERT_EQ (offsets.size(), mixed.length() + 1);
    for (int i = 0; i < glyphs.size(); ++i)
    {
        // Glyph numbers are character codes, which is why the other tests can pass characters
        // straight to getOutlineForGlyph.
        EXPECT_EQ (glyphs[i], (int) mixed[i]);
        // Strictly rising offsets show that a new run continues where the previous one ended and
        // does not start again at zero.
        EXPECT_GT (offsets[i + 1], offsets[i]) << i;
    }
    EXPECT_FLOAT_EQ (face->getStringWidth (mixed), offsets.getLast());

    // The Latin run is laid out by the embedded face exactly as alone.
    juce::Array<int> alone;
    juce::Array<float> aloneOffsets;
    face->getGlyphPositions (latin, alone, aloneOffsets);
    // Subtracting the edge where the Latin run begins makes the two layouts comparable: offsets[6]
    // - offsets[5] must equal aloneOffsets[1], the width of the "k". The small tolerance absorbs
    // the float rounding of the subtraction.
    const auto start = offsets[mixed.length() - latin.length()];
    for (int i = 0; i < latin.length(); ++i)
        EXPECT_NEAR (offsets[mixed.length() - latin.length() + i + 1] - start, aloneOffsets[i + 1], 1.0e-5f);
}

// A table cell with a Japanese file name paints glyphs that are not the missing-glyph box, inside
// the cell; the same label with characters no face has paints boxes.
TEST_F (Typefaces, ACjkFileNameIsDrawnWithGlyphsNotBoxes)
{
    // Paints a fresh label for each text, so two images differ only by the text shown.
    const auto paintName = [] (const juce::String& text) {
        TableSmallLabel label;
        label.setSize (160, 21);
        label.showEntry (0, text, false);
        label.setColour (0x200110e, juce::Colours::white);
        return ferrin::testing::paintComponent (label);
    };
    const auto boxText = [] (int count) {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text += juce::String::charToString (noFaceHasIt);
        return text;
    };

    const auto name = juce::String (juce::CharPointer_UTF8 ("\xe3\x82\xb5\xe3\x83\xb3\xe3\x83\x97\xe3\x83\xab"));
    const auto drawn = paintName (name);
    const auto boxes = paintName (boxText (name.length()));
    // The images are stored for a person to look at; no check reads them back.
    ferrin::testing::saveSnapshot (drawn, "cjk-name-cell");
    ferrin::testing::saveSnapshot (boxes, "missing-glyph-cell");

    // With a transparent background and a tolerance of 0, a pixel with the faintest trace of paint
    // counts as text.
    const auto textBounds = ferrin::testing::boundsOfNonBackground (drawn, juce::Colours::transparentBlack, 0);
    ASSERT_FALSE (textBounds.isEmpty());
    // The cell of 160 by 21 shrinks to x 1 to 159 and y 1 to 20. Text touching the outermost
    // pixels would probably be cut off, so it fails.
    EXPECT_TRUE (drawn.getBounds().reduced (1).contains (textBounds)) << textBounds.toString();

    // Glyph by glyph: none of them is the box.
    const auto box = paintName (boxText (1));
    for (int i = 0; i < name.length(); ++i)
    {
        // Painted alone, the character starts where the single box does, so the two images can be
        // compared pixel by pixel.
        const auto glyph = paintName (name.substring (i, i + 1));
        int differing = 0;
        for (int y = 0; y < glyph.getHeight(); ++y)
            for (int x = 0; x < glyph.getWidth(); ++x)
                differing += ferrin::testing::coloursMatch (glyph.getPixelAt (x, y), box.getPixelAt (x, y), 16) ? 0 : 1;
        // More than 20 of the 160 * 21 = 3360 pixels must differ beyond the tolerance of 16, so
        // slight differences in antialiasing do not pass for another glyph.
        EXPECT_GT (differing, 20) << "character " << i << " is drawn as the missing-glyph box";
    }
}
} // namespace
