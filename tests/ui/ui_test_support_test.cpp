// The UI test support that every widget test relies on: painting into an image with pixel probes,
// and the recording graphics context.
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/embedded_typefaces.h"
#include "ui/typeface_names.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;

// All different, so a recorded colour or a pixel can be traced to the one call that drew it.
const juce::Colour background (0xff1e1e1e), bar (0xff646464), textColour (0xfff0f0f0), childColour (0xff2dbc95);

class Child : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (childColour); }
};

// Draws one sample of each thing the support code has to report: a flat fill, a bar, text, a line,
// a stroked path, a rotated glyph and a child component. The tests below repeat its coordinates
// and rely on its drawing order, so a change here has to be carried over to them.
class Probe : public juce::Component
{
public:
    Probe()
    {
        addAndMakeVisible (child);
        child.setBounds (100, 60, 40, 20);
        setSize (200, 100);
    }

    void paint (juce::Graphics& g) override
    {
        // Has to stay first, with the bar second: the tests read them as fills[0] and fills[1].
        g.fillAll (background);
        g.setColour (bar);
        g.fillRect (10, 5, 30, 8);
        // Stays the current colour to the end of paint, so the text, the line, the stroke and the
        // glyph share it.
        g.setColour (textColour);
        g.setFont (juce::Font (TypefaceNames::text75, 14.0f, juce::Font::plain));
        g.drawText ("Drop files", 0, 20, 200, 20, juce::Justification::centredLeft);
        g.drawLine (0.0f, 50.0f, 80.0f, 50.0f);

        juce::Path diagonal;
        diagonal.startNewSubPath (0.0f, 60.0f);
        diagonal.lineTo (40.0f, 90.0f);
        g.strokePath (diagonal, juce::PathStrokeType (2.0f));

        // Confines the rotation and the icon font to the glyph; the saved state comes back when
        // paint returns.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (0.5f, 170.0f, 30.0f));
        g.setFont (getIconFontNorvane (18.0f));
        g.drawText ("u", 160, 20, 20, 20, juce::Justification::centred);
    }

    Child child;
};

class UiTestSupport : public LookAndFeelTest
{
protected:
    Probe probe;
};

TEST_F (UiTestSupport, RecordsFillsWithTheirColoursInDeviceCoordinates)
{
    const auto recording = ferrin::testing::recordPainting (probe);
    const auto fills = recording->fills();
    // Background, bar, stroke and child make four. This is a lower limit that guards the indexing
    // below.
    ASSERT_GE (fills.size(), 4u);

    EXPECT_EQ (fills[0].bounds, probe.getLocalBounds().toFloat());
    EXPECT_EQ (fills[0].colour, background);
    EXPECT_EQ (fills[1].kind, Kind::fillRect);
    EXPECT_EQ (fills[1].bounds, juce::Rectangle<float> (10, 5, 30, 8));
    EXPECT_EQ (fills[1].colour, bar);

    // A stroke arrives as the filled outline of the stroke.
    const auto stroke = std::find_if (fills.begin(), fills.end(), [] (auto& f) { return f.kind == Kind::fillPath; });
    ASSERT_NE (stroke, fills.end());
    // The stroke is 2 wide, so its outline reaches a little beyond the path's own bounds from (0,
    // 60) to (40, 90). The check therefore asks for containment and not equality.
    EXPECT_TRUE (stroke->bounds.expanded (0.01f).contains (juce::Rectangle<float> (0.0f, 60.0f, 40.0f, 30.0f)));
    EXPECT_EQ (stroke->colour, textColour);

    // The child painted at its position in the parent.
    EXPECT_EQ (fills.back().bounds, juce::Rectangle<float> (100, 60, 40, 20));
    EXPECT_EQ (fills.back().colour, childColour);

    // A line is recorded as a kind of its own, so it has to be looked for outside the fills.
    const auto lines = recording->operationsOfKind (Kind::line);
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0].line, juce::Line<float> (0.0f, 50.0f, 80.0f, 50.0f));
}

TEST_F (UiTestSupport, RecordsTextRunsWithTheirFontsAndTransforms)
{
    const auto recording = ferrin::testing::recordPainting (probe);
    const auto text = recording->findTextRun ("Drop files");
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (text->font.getTypefaceName(), TypefaceNames::text75);
    EXPECT_EQ (text->font.getTypefacePtr(), getTextTypeface (TextFace::text75));
    EXPECT_FLOAT_EQ (text->font.getHeight(), 14.0f);
    EXPECT_EQ (text->colour, textColour);
    // The first letter has some blank space on its left, hence the 2 pixels of tolerance.
    EXPECT_NEAR (text->bounds.getX(), 0.0f, 2.0f);
    // The text box starts at y 20 and is 20 high, so its middle is at 30.
    EXPECT_NEAR (text->bounds.getCentreY(), 30.0f, 1.0f);
    EXPECT_TRUE (juce::Rectangle<float> (0, 20, 200, 20).contains (text->bounds));

    const auto rotation = juce::AffineTransform::rotation (0.5f, 170.0f, 30.0f);
    const auto glyph = recording->findTextRun ("u");
    ASSERT_TRUE (glyph.has_value());
    EXPECT_EQ (glyph->font.getTypefacePtr(), getFontNorvaneTypeface());
    EXPECT_TRUE (glyph->transform == rotation);

    const auto& transforms = recording->transforms();
    EXPECT_NE (std::find (transforms.begin(), transforms.end(), rotation), transforms.end());
    // The child's position shows up as a translation of the context, beside the rotation set in
    // paint.
    EXPECT_NE (std::find (transforms.begin(), transforms.end(), juce::AffineTransform::translation (100.0f, 60.0f)),
               transforms.end());
}

TEST_F (UiTestSupport, AppliesTheOpacityOfATransparentChild)
{
    probe.child.setAlpha (0.5f);
    const auto recording = ferrin::testing::recordPainting (probe);
    // The expected value goes through JUCE's own rounding, because half of 255 is 127.5 and no
    // whole alpha.
    EXPECT_EQ (recording->fills().back().colour.getAlpha(), childColour.withMultipliedAlpha (0.5f).getAlpha());
}

TEST_F (UiTestSupport, PaintsIntoAnImageWithPixelProbes)
{
    const auto image = ferrin::testing::paintComponent (probe);
    ASSERT_EQ (image.getBounds(), probe.getLocalBounds());

    EXPECT_EQ (ferrin::testing::pixelAt (image, 12, 7), bar);
    EXPECT_TRUE (ferrin::testing::isUniform (image, { 10, 5, 30, 8 }, bar));
    // Moved one pixel to the left, the area takes in column 9, which is background.
    EXPECT_FALSE (ferrin::testing::isUniform (image, { 9, 5, 30, 8 }, bar));
    // The area holds the whole bar, 30 * 8 = 240 pixels, and ends at y 18, above the text box that
    // starts at 20.
    EXPECT_EQ (ferrin::testing::countPixels (image, { 0, 0, 60, 18 }, bar), 30 * 8);
    EXPECT_EQ (ferrin::testing::boundsOfColour (image, childColour), juce::Rectangle<int> (100, 60, 40, 20));
    EXPECT_TRUE (ferrin::testing::boundsOfColour (image, juce::Colour (0xff123456)).isEmpty());

    // Antialiased pixels need a tolerance; a flat fill needs none.
    EXPECT_TRUE (ferrin::testing::coloursMatch (juce::Colour (0xff646466), bar, 2));
    // The blue values 0x66 and 0x64 differ by 2, so a tolerance of 2 still matches and 1 does not.
    EXPECT_FALSE (ferrin::testing::coloursMatch (juce::Colour (0xff646466), bar, 1));

    const auto drawn = ferrin::testing::boundsOfNonBackground (image, background);
    EXPECT_EQ (drawn.getX(), 0);            // the text and the lines start at the left edge
    EXPECT_EQ (drawn.getY(), 5);            // the bar is the topmost
    // The path ends at y 90 with a slope of 3 in 4. Half the stroke width, 1, adds 0.8 downwards,
    // so paint ends at 90.8 and touches the pixel row that ends at 91.
    EXPECT_NEAR (drawn.getBottom(), 91, 1); // the stroke ends lowest, its end antialiased
}
} // namespace
