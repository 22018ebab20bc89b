// Linear sliders and the parts LookAndFeelNorvane creates for sliders.
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/widgets/extended_slider.h"
#include "ui/widgets/font_button.h"
#include "ui/widgets/small_label.h"

#include <memory>

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;
using Style = juce::Slider::SliderStyle;

// The colour of the thumb, and of the bar at full highlight or while the slider is held.
constexpr juce::uint32 lightBar = 0xfff0f0f0;

class SliderDrawing : public LookAndFeelTest
{
protected:
    // Draws the slider's linear track with fixed geometry: x 10, y 0, 180 x 20, value at 100,
    // minimum at 40 and maximum at 150.
    std::vector<RecordingGraphicsContext::Operation> draw (juce::Slider& slider, Style style, int x = 10)
    {
        // The style is set on the slider as well as passed to the drawing, so both sources agree
        // whichever one the code reads.
        slider.setSliderStyle (style);
        slider.setSize (200, 20);
        RecordingGraphicsContext context (slider.getLocalBounds());
        juce::Graphics g (context);
        lookAndFeel().drawLinearSlider (g, x, 0, 180, 20, 100.0f, 40.0f, 150.0f, style, slider);
        return context.fills();
    }

    // The colour a bar of this hue has without any highlight.
    juce::Colour bright (int hue) const { return juce::Colour (huePaletteFor (lookAndFeel().huePalettes, hue).bright); }
};

// The bar starts in its hue's bright colour and moves towards the light one as the highlight goes
// from 0 to 1.
TEST_F (SliderDrawing, BarColourFollowsHueAndHighlight)
{
    struct Case
    {
        int hue;
        float highlight;
        juce::Colour bar;
    };

    // At highlight 0.5 the bar is halfway between the two colours. The hues 25 and -1 lie outside
    // the range and both fall back to palette 17.
    const Case cases[] = {
        { 6, 0.0f, bright (6) },
        { 6, 1.0f, juce::Colour (lightBar) },
        { 6, 0.5f, bright (6).interpolatedWith (juce::Colour (lightBar), 0.5f) },
        { 25, 0.0f, juce::Colour (huePaletteFor (lookAndFeel().huePalettes, 17).bright) },
        { -1, 0.0f, juce::Colour (huePaletteFor (lookAndFeel().huePalettes, 17).bright) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hue) + " / " + juce::String (c.highlight));
        VerticalSlider::ExtendedSlider slider;
        slider.setHue (c.hue);
        slider.highlight = c.highlight;

        const auto fills = draw (slider, Style::LinearHorizontal);
        ASSERT_EQ (fills.size(), 3u) << "track, bar, thumb";
        EXPECT_EQ (fills[1].colour, c.bar);
        EXPECT_EQ (fills[2].colour, juce::Colour (lightBar));

        // Palette 17's bright colour is transparent, so a hue out of range still records a bar,
        // but one that cannot be seen.
        if (c.hue < 0 || c.hue > 17)
            EXPECT_TRUE (fills[1].colour.isTransparent());
    }
}

// The value 100 is already a pixel position. The bar's width is 100 - 6 = 94 for each x, with only
// its left edge moving, and the thumb stays at 99 to 103. The track is 180 + 6 = 186 wide, and its
// height of 8 is centred in 20, from y 6.
TEST_F (SliderDrawing, HorizontalGeometryIgnoresXForTheBarWidth)
{
    for (const auto x : { 0, 10, 30 })
    {
        SCOPED_TRACE (x);
        VerticalSlider::ExtendedSlider slider;
        const auto fills = draw (slider, Style::LinearHorizontal, x);
        ASSERT_EQ (fills.size(), 3u);
        EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> ((float) x, 6, 186, 8)) << "track 6 wider than given";
        EXPECT_EQ (fills[0].colour, slider.findColour (juce::Slider::rotarySliderFillColourId));
        EXPECT_EQ (fills[1].bounds, juce::Rectangle<float> ((float) x, 6, 94, 8)) << "round(position) - 6";
        EXPECT_EQ (fills[2].bounds, juce::Rectangle<float> (99, 6, 4, 8)) << "thumb from position - 1 to + 3";
    }
}

// Fill 0 is the track; 1 and 2 are the fill and outline of the minimum's pointer, 3 and 4 those of
// the maximum's.
TEST_F (SliderDrawing, TwoValueStylesDrawPointersButNoBarOrThumb)
{
    VerticalSlider::ExtendedSlider slider;
    const auto fills = draw (slider, Style::TwoValueHorizontal);

    ASSERT_EQ (fills.size(), 5u) << "the track and each pointer's fill and outline";
    EXPECT_EQ (fills[0].kind, Kind::fillRect);

    for (size_t i = 1; i < fills.size(); ++i)
        EXPECT_EQ (fills[i].kind, Kind::fillPath);

    // top = 0.6 * 20 - 4 = 8, bottom = 18
    EXPECT_EQ (fills[1].bounds, juce::Rectangle<float> (33, 8, 7, 10));
    // The pointers enclose the range from outside: the minimum's ends at 33 + 7 = 40 and the
    // maximum's starts at 150.
    EXPECT_EQ (fills[3].bounds, juce::Rectangle<float> (150, 8, 7, 10));

    const auto vertical = draw (slider, Style::TwoValueVertical);
    ASSERT_EQ (vertical.size(), 5u);
}

TEST_F (SliderDrawing, DisabledPointersAreFaint)
{
    VerticalSlider::ExtendedSlider slider;
    slider.setEnabled (false);

    for (const auto style : { Style::TwoValueHorizontal, Style::TwoValueVertical })
    {
        const auto fills = draw (slider, style);
        ASSERT_EQ (fills.size(), 5u);

        // Counting starts at 1 to leave out the track. The tolerance allows for alpha being stored
        // in 8 bits, where 0.35 becomes 89 / 255, about 0.349.
        for (size_t i = 1; i < fills.size(); ++i)
            EXPECT_NEAR (fills[i].colour.getFloatAlpha(), 0.35f, 0.003f) << i;
    }

    // The same slider enabled again has twice the alpha, so the faintness comes from the disabled
    // state.
    slider.setEnabled (true);
    const auto fills = draw (slider, Style::TwoValueHorizontal);
    EXPECT_NEAR (fills[1].colour.getFloatAlpha(), 0.7f, 0.003f) << "fill, not under the mouse";
    EXPECT_NEAR (fills[2].colour.getFloatAlpha(), 0.7f, 0.003f) << "outline, enabled";
}

// The fixed geometry is reused, so the value 100 is now a y below the track, which ends at 22. The
// bar therefore runs down from 23 to 100, 77 high, and the thumb again covers 99 to 103.
TEST_F (SliderDrawing, VerticalTrackAndBar)
{
    VerticalSlider::ExtendedSlider slider;
    slider.setHue (6);
    const auto fills = draw (slider, Style::LinearVertical);

    ASSERT_EQ (fills.size(), 3u);
    // cx = 10 + 90
    EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (96, -1, 8, 23));
    EXPECT_EQ (fills[0].colour, juce::Colour (huePaletteFor (lookAndFeel().huePalettes, 6).dark));
    EXPECT_EQ (fills[1].bounds, juce::Rectangle<float> (96, 23, 8, 77)) << "between the value and the end";
    EXPECT_EQ (fills[1].colour, bright (6));
    EXPECT_EQ (fills[2].bounds, juce::Rectangle<float> (96, 99, 8, 4));
}

// Here x does count: the fill runs from 10 to the value at 100, so it is 90 wide.
TEST_F (SliderDrawing, LinearBarFillsUpToThePositionLessX)
{
    VerticalSlider::ExtendedSlider slider;
    const auto fills = draw (slider, Style::LinearBar);

    ASSERT_EQ (fills.size(), 5u) << "the fill and the four sides of its outline";
    EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (10, 0, 90, 20));
    EXPECT_EQ (fills[0].colour, slider.findColour (juce::Slider::thumbColourId));

    // The outline stays inside the filled part and does not go round the whole 180 wide slider.
    for (size_t i = 1; i < fills.size(); ++i)
    {
        EXPECT_TRUE (juce::Rectangle<float> (10, 0, 90, 20).contains (fills[i].bounds)) << i;
        EXPECT_EQ (fills[i].colour, slider.findColour (juce::Slider::backgroundColourId).withMultipliedAlpha (0.5f));
    }
}

// A plain juce::Slider has no hue to ask for, so the drawing has to manage without the extended
// type and takes hue 9.
TEST_F (SliderDrawing, APlainFrameworkSliderDrawsInHueNine)
{
    juce::Slider plain;
    const auto fills = draw (plain, Style::LinearHorizontal);
    ASSERT_EQ (fills.size(), 3u);
    EXPECT_EQ (fills[1].colour, bright (9));

    // This goes through the slider's own paint instead of the helper, to show that a plain
    // vertical slider can be painted as well.
    plain.setSliderStyle (Style::LinearVertical);
    plain.setSize (30, 200);
    EXPECT_FALSE (ferrin::testing::recordPainting (plain)->fills().empty());
}

TEST_F (SliderDrawing, WhileHeldTheBarIsLightAndAVerticalTrackGrey)
{
    VerticalSlider::ExtendedSlider slider;
    slider.setHue (6);
    slider.setSliderStyle (Style::LinearVertical);
    // Without a text box the painting consists of the track, bar and thumb alone, which the count
    // of three relies on.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 127.0, 1.0);
    slider.setSize (30, 200);

    ferrin::testing::DesktopMouse mouse (slider);
    mouse.press ({ 15, 100 });
    ASSERT_TRUE (slider.isMouseButtonDown());

    // The painting has to be recorded while the button is down. The release comes before the
    // checks, so a failed ASSERT among them cannot return with the button still held.
    const auto fills = ferrin::testing::recordPainting (slider)->fills();
    mouse.release ({ 15, 100 });

    ASSERT_EQ (fills.size(), 3u);
    // The grey replaces the dark colour of hue 6 that the track has when it is not held.
    EXPECT_EQ (fills[0].colour, juce::Colour (0xff666666));
    EXPECT_EQ (fills[1].colour, juce::Colour (lightBar));
}

TEST_F (SliderDrawing, ButtonsAreChevronsAndTheTextBoxEditsOnDoubleClick)
{
    juce::Slider slider;

    // The look-and-feel hands over ownership of what it creates, hence the unique_ptrs here and
    // for the text box.
    const std::unique_ptr<juce::Button> up (lookAndFeel().createSliderButton (slider, true));
    const std::unique_ptr<juce::Button> down (lookAndFeel().createSliderButton (slider, false));
    ASSERT_NE (dynamic_cast<FontButton*> (up.get()), nullptr);
    // Both code points lie in Unicode's private use area, so they show as chevrons only in an icon
    // font.
    EXPECT_EQ (up->getButtonText(), juce::String::charToString (0xf077));
    EXPECT_EQ (down->getButtonText(), juce::String::charToString (0xf078));

    const std::unique_ptr<juce::Label> box (lookAndFeel().createSliderTextBox (slider));
    ASSERT_NE (dynamic_cast<SmallLabel*> (box.get()), nullptr);
    // The box is created empty; putting the value in is left to the slider.
    EXPECT_TRUE (box->getText().isEmpty());
    EXPECT_EQ (box->getFont().getTypefaceName(), "Grotesk Text 55");
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_FALSE (box->isEditableOnSingleClick());
    EXPECT_TRUE (box->isEditableOnDoubleClick());
    // Clicking elsewhere while typing drops the entry instead of applying it.
    EXPECT_TRUE (box->doesLossOfFocusDiscardChanges());
}
} // namespace
