/*
 * Checks which colours and which glyph size the font button paints with. The fixture gives the
 * four colour ids four different values, so a recorded colour reveals the id it came from. Each
 * test changes the button's state or layout fields, paints it and reads the recorded operations.
 */
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/embedded_typefaces.h"
#include "ui/icon_glyphs.h"
#include "ui/widgets/font_button.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::recordPainting;
using Kind = ferrin::testing::RecordingGraphicsContext::Kind;

const juce::Colour glyph (0xff20a040), glyphOn (0xff40c060), offBackground (0xff102030), backgroundOn (0xff304050);

class FontButtonDrawing : public LookAndFeelTest
{
protected:
    FontButtonDrawing()
    {
        button.setSize (24, 20);
        button.setColour (FontButton::glyphColourId, glyph);
        button.setColour (FontButton::glyphOnColourId, glyphOn);
        button.setColour (FontButton::backgroundColourId, offBackground);
        button.setColour (FontButton::backgroundOnColourId, backgroundOn);
    }

    FontButton button { juce::String::charToString (IconGlyphs::refresh), getIconFontAwesome };
};

TEST_F (FontButtonDrawing, ColourIdsFollowTheToggleAndPressedStates)
{
    struct Case
    {
        const char* name;
        bool toggled;
        juce::Button::ButtonState state;
        juce::Colour expectedBackground, expectedGlyph;
    };

    // Being toggled or pressed selects the "on" pair of colours. The mouse state then adjusts the
    // glyph alone: pressed darkens it and hovering brightens it, while the background stays as
    // set.
    const Case cases[] = {
        { "toggled, not pressed", true, juce::Button::buttonNormal, backgroundOn, glyphOn },
        { "pressed, off", false, juce::Button::buttonDown, backgroundOn, glyphOn.darker (0.4f) },
        { "neither", false, juce::Button::buttonNormal, offBackground, glyph },
        { "neither, under the mouse", false, juce::Button::buttonOver, offBackground, glyph.brighter (0.4f) },
    };

    for (const auto& c : cases)
    {
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setState (c.state);
        const auto recording = recordPainting (button);

        ASSERT_FALSE (recording->fills().empty()) << c.name;
        // The background is painted before the glyph, so it is the first fill.
        EXPECT_EQ (recording->fills().front().colour, c.expectedBackground) << c.name;
        const auto glyphs = recording->operationsOfKind (Kind::glyph);
        ASSERT_EQ (glyphs.size(), 1u) << c.name;
        EXPECT_EQ (glyphs[0].colour, c.expectedGlyph) << c.name;
    }
}

TEST_F (FontButtonDrawing, AnAutomaticGlyphHeightIsTheSmallerSideOfTheGlyphArea)
{
    // Paints anew on each call, so fields changed directly take effect. Without a glyph it returns
    // 0, which fails the comparison instead of reading an empty list.
    auto glyphHeight = [this] {
        const auto glyphs = recordPainting (button)->operationsOfKind (Kind::glyph);
        return glyphs.empty() ? 0.0f : glyphs[0].font.getHeight();
    };

    EXPECT_FLOAT_EQ (glyphHeight(), 20.0f);

    button.padding = 3;
    button.bottomInset = 2;
    // The padding counts on both sides and the inset only at the bottom: the width is 24 - 6 = 18
    // and the height 20 - 6 - 2 = 12, the smaller.
    EXPECT_FLOAT_EQ (glyphHeight(), 12.0f);

    // A height set explicitly wins over the automatic one, although 12 would fit.
    button.glyphHeight = 9;
    EXPECT_FLOAT_EQ (glyphHeight(), 9.0f);
}

TEST_F (FontButtonDrawing, ADisabledGlyphIsDimmed)
{
    button.setEnabled (false);
    const auto glyphs = recordPainting (button)->operationsOfKind (Kind::glyph);
    ASSERT_EQ (glyphs.size(), 1u);
    EXPECT_EQ (glyphs[0].colour, glyph.withMultipliedBrightness (0.7f));
}
} // namespace
