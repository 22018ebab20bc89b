/*
 * Checks how a labelled switch paints its track, knob and text, and how mouse clicks toggle it.
 * The drawing tests paint the fixture's button into a recording context and look fills up by their
 * exact rectangle, so a moved shape fails just as a wrong colour does. Positions at awkward sizes
 * come straight from the static trackBounds, without painting.
 */
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/widgets/labeled_on_off_button.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using ferrin::testing::recordPainting;

class LabeledOnOffButtonDrawing : public LookAndFeelTest
{
protected:
    LabeledOnOffButtonDrawing()
    {
        button.setSize (120, 20);
        button.setHue (4);
    }

    // Returns the first fill with exactly these bounds; a later fill of the same rectangle is not
    // seen. With no match the result is empty and compares unequal to any colour.
    static std::optional<juce::Colour> fillOf (const RecordingGraphicsContext& recording, juce::Rectangle<int> area)
    {
        for (const auto& op : recording.fills())
            if (op.bounds == area.toFloat())
                return op.colour;

        return std::nullopt;
    }

    LabeledOnOffButton button { "Sync" };
};

TEST_F (LabeledOnOffButtonDrawing, OnTheKnobSitsRightInTheHuesColoursOffLeftInDimmedGrey)
{
    // The track ends at the right edge, 120 - 24 = 96, and sits at (20 - 9) / 2 = 5 in whole
    // pixels. The knob is half of it, 12 wide, so it starts at 96 or 108.
    const juce::Rectangle<int> track (96, 5, 24, 9);
    const auto& palette = lookAndFeel().huePalettes[4];

    auto recording = recordPainting (button);
    EXPECT_EQ (fillOf (*recording, track), button.findColour (LabeledOnOffButton::trackOffColourId));
    EXPECT_EQ (fillOf (*recording, { 96, 5, 12, 9 }), juce::Colour (0xffababab)) << "0xf0 * 5 / 7, truncated";

    button.setToggleState (true, juce::dontSendNotification);
    recording = recordPainting (button);
    EXPECT_EQ (fillOf (*recording, track), juce::Colour (palette.dark));
    EXPECT_EQ (fillOf (*recording, { 108, 5, 12, 9 }), juce::Colour (palette.bright));
    EXPECT_EQ (recording->fills().front().colour, juce::Colour (0xff1e1e1e)) << "the background first";
}

TEST_F (LabeledOnOffButtonDrawing, ADisabledParentHalvesTheSwitchButNotTheLabel)
{
    juce::Component parent;
    parent.addAndMakeVisible (button);
    // The button's own enabled flag stays set; JUCE reports a component as disabled when a parent
    // is.
    parent.setEnabled (false);
    button.setToggleState (true, juce::dontSendNotification);

    const auto recording = recordPainting (button);
    EXPECT_EQ (fillOf (*recording, { 96, 5, 24, 9 })->getAlpha(), 0x80);
    EXPECT_EQ (fillOf (*recording, { 108, 5, 12, 9 })->getAlpha(), 0x80);
    const auto label = recording->findTextRun ("Sync");
    ASSERT_TRUE (label.has_value());
    EXPECT_EQ (label->colour, juce::Colour (0xfff0f0f0));
}

TEST_F (LabeledOnOffButtonDrawing, TheTrackOfANarrowButtonStartsLeftOfIt)
{
    // A track that fits ends at the far edge, 30 - 24 = 6. One that does not fit is centred, (10 -
    // 24) / 2 = -7, and spills over both sides equally. The upright form applies the same rule to
    // the height.
    EXPECT_EQ (LabeledOnOffButton::trackBounds (10, 20, false), juce::Rectangle<int> (-7, 5, 24, 9));
    EXPECT_EQ (LabeledOnOffButton::trackBounds (30, 20, false), juce::Rectangle<int> (6, 5, 24, 9));
    EXPECT_EQ (LabeledOnOffButton::trackBounds (30, 40, true), juce::Rectangle<int> (10, 16, 9, 24));
    EXPECT_EQ (LabeledOnOffButton::trackBounds (30, 10, true), juce::Rectangle<int> (10, -7, 9, 24));
}

TEST_F (LabeledOnOffButtonDrawing, UnderAnotherLookAndFeelItPaintsNothing)
{
    juce::LookAndFeel_V4 other;
    button.setLookAndFeel (&other);
    EXPECT_TRUE (recordPainting (button)->operations().empty());
    // The local look-and-feel is destroyed before the fixture's button, so it has to be detached
    // first.
    button.setLookAndFeel (nullptr);
}

TEST_F (LabeledOnOffButtonDrawing, ALeftClickTogglesARightClickDoesNothing)
{
    ferrin::testing::DesktopMouse mouse (button);
    const juce::Point<int> centre (60, 10);

    mouse.press (centre, juce::ModifierKeys::rightButtonModifier);
    // Checked while the button is still held, because a release would end the down state anyway.
    EXPECT_FALSE (button.isDown());
    mouse.release (centre);
    EXPECT_FALSE (button.getToggleState());

    mouse.waitOutDoubleClickTime();
    mouse.click (centre);
    EXPECT_TRUE (button.getToggleState());
}
} // namespace
