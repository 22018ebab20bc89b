/*
 * Checks how an ActionButton is drawn and how it answers the mouse. The drawing tests record the
 * painting and tell the inner area from the one-pixel frame by the geometry of the fills, then
 * compare their colours and those of the text. The click tests send mouse events through a window
 * and watch the onClick count and the toggle state.
 */
#include "testing/message_pump.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/widgets/action_button.h"

namespace
{
using ferrin::testing::DesktopMouse;
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using ferrin::testing::recordPainting;

// Five different colours, so a match shows which colour id the button used.
const juce::Colour up (0xff101010), on (0xff303030), outlineOn (0xff404040), textOff (0xff505050), textOn (0xff606060);

class ActionButtonDrawing : public LookAndFeelTest
{
protected:
    ActionButtonDrawing()
    {
        button.setSize (80, 24);
        button.setColour (ActionButton::backgroundColourId, up);
        button.setColour (ActionButton::backgroundOnColourId, on);
        button.setColour (ActionButton::outlineOnColourId, outlineOn);
        button.setColour (ActionButton::textColourId, textOff);
        button.setColour (ActionButton::textOnColourId, textOn);
    }

    // The colour of the fill of the inner rectangle, and of the outline (the rectangle's frame).
    static std::optional<juce::Colour> fillOf (const RecordingGraphicsContext& recording, juce::Rectangle<float> area)
    {
        // The bounds must match exactly and the first match wins. Without one the result is empty,
        // which fails the comparison with a colour instead of stopping the test program.
        for (const auto& op : recording.fills())
            if (op.bounds == area)
                return op.colour;

        return std::nullopt;
    }

    // Picks out fills at most one pixel thick that touch an edge of the button. A frame arrives as
    // four such strips, one per side, which is why the tests expect exactly four colours.
    static std::vector<juce::Colour> outlineColours (const RecordingGraphicsContext& recording, int width, int height)
    {
        std::vector<juce::Colour> colours;

        for (const auto& op : recording.fills())
            if (op.bounds.getWidth() <= 1.0f || op.bounds.getHeight() <= 1.0f)
                if (op.bounds.getX() == 0.0f || op.bounds.getY() == 0.0f || op.bounds.getRight() == (float) width
                    || op.bounds.getBottom() == (float) height)
                    colours.push_back (op.colour);

        return colours;
    }

    ActionButton button { "Send" };
    // The button's 80 by 24 less the one-pixel frame on each side. It has to follow the size set
    // in the constructor.
    const juce::Rectangle<float> inner { 1.0f, 1.0f, 78.0f, 22.0f };
};

TEST_F (ActionButtonDrawing, AToggledButtonIsFilledWithItsOnColourWhateverItsState)
{
    button.setToggleState (true, juce::dontSendNotification);

    for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
    {
        button.setState (state);
        const auto recording = recordPainting (button);

        EXPECT_EQ (fillOf (*recording, inner), on) << state;
        const auto outline = outlineColours (*recording, 80, 24);
        ASSERT_EQ (outline.size(), 4u);
        for (const auto colour : outline)
            EXPECT_EQ (colour, outlineOn);
        EXPECT_EQ (recording->findTextRun ("Send")->colour, textOn);
    }
}

TEST_F (ActionButtonDrawing, AnUntoggledButtonHasItsHuesOutlineAndDarkensWhenPressed)
{
    button.setHue (6);
    // setHue also replaces this colour with the bright one of the hue, as the test with another
    // look-and-feel shows, so the test colour is put back afterwards.
    button.setColour (ActionButton::textOnColourId, textOn);
    // The outline is the bright colour of the hue at alpha 0x57, 87 of 255 or about a third
    // opaque.
    const auto hueOutline = juce::Colour (lookAndFeel().huePalettes[6].bright).withAlpha ((juce::uint8) 0x57);

    auto recording = recordPainting (button);
    EXPECT_EQ (fillOf (*recording, inner), up);
    const auto outline = outlineColours (*recording, 80, 24);
    ASSERT_EQ (outline.size(), 4u);
    for (const auto colour : outline)
        EXPECT_EQ (colour, hueOutline);
    EXPECT_EQ (recording->findTextRun ("Send")->colour, textOff);

    // A pressed button is also under the mouse.
    button.setState (juce::Button::buttonDown);
    recording = recordPainting (button);
    // An untoggled button takes the on colour while pressed, but a tenth darker, which keeps it
    // apart from a toggled one. Its text takes the on colour unchanged.
    EXPECT_EQ (fillOf (*recording, inner), on.withMultipliedBrightness (0.9f));
    EXPECT_EQ (recording->findTextRun ("Send")->colour, textOn);
}

TEST_F (ActionButtonDrawing, ADisabledButtonsTextIsGreyToggledOrNot)
{
    button.setEnabled (false);

    for (const auto toggled : { false, true })
    {
        button.setToggleState (toggled, juce::dontSendNotification);
        const auto recording = recordPainting (button);
        // Neither text colour set in the fixture may appear: being disabled outranks the toggle
        // state.
        EXPECT_EQ (recording->findTextRun ("Send")->colour, juce::Colour (0xff808080)) << toggled;
    }
}

TEST_F (ActionButtonDrawing, TextIsIndentedAtMostTwoPixelsAndCutNotSqueezed)
{
    // With left-aligned text the indent can be read directly from the left edge of the run.
    button.textJustification = juce::Justification::centredLeft;
    auto recording = recordPainting (button);
    const auto fitting = recording->findTextRun ("Send");
    ASSERT_TRUE (fitting.has_value());
    EXPECT_FLOAT_EQ (fitting->bounds.getX(), 2.0f);
    EXPECT_FLOAT_EQ (fitting->font.getHeight(), lookAndFeel().baseFontHeight);

    const juce::String longText ("A text far too long for a button of eighty pixels");
    button.setButtonText (longText);
    recording = recordPainting (button);
    const auto runs = recording->textRuns();
    ASSERT_FALSE (runs.empty());

    // A cut text may be recorded in several runs, so the limits are checked on each of them.
    for (const auto& run : runs)
    {
        EXPECT_FLOAT_EQ (run.font.getHorizontalScale(), 1.0f) << "never squeezed";
        // The right indent of 2 leaves 80 - 2 = 78, plus half a pixel of tolerance.
        EXPECT_LE (run.bounds.getRight(), 78.5f);
        EXPECT_NE (run.text, longText) << "cut";
    }
}

TEST_F (ActionButtonDrawing, UnderAnotherLookAndFeelOnlyTheBackgroundShows)
{
    juce::LookAndFeel_V4 other;
    button.setLookAndFeel (&other);
    button.setHue (2); // takes the program's palettes, no cast to fail

    const auto recording = recordPainting (button);
    // A single fill means that neither the frame nor the inner rectangle was drawn.
    ASSERT_EQ (recording->fills().size(), 1u);
    EXPECT_EQ (recording->fills()[0].colour, juce::Colour (0xff1e1e1e));
    // The hue colour is there although the button's look-and-feel has no palettes to offer.
    EXPECT_EQ (button.findColour (ActionButton::textOnColourId), juce::Colour (makeHuePalettes()[2].bright));
    // The button is a fixture member and outlives the local look-and-feel, so it has to let go of
    // it before the test ends.
    button.setLookAndFeel (nullptr);
}

// Real mouse events through a window under the virtual display.
class ActionButtonClicks : public LookAndFeelTest
{
protected:
    ActionButtonClicks()
    {
        button.setBounds (0, 0, 80, 24);
        button.onClick = [this] { ++clicks; };
    }

    ActionButton button { "Send" };
    int clicks = 0;
    const juce::Point<int> centre { 40, 12 };
};

TEST_F (ActionButtonClicks, ARightClickReachesNoListenerALeftClickDoes)
{
    DesktopMouse mouse (button);

    mouse.press (centre, juce::ModifierKeys::rightButtonModifier);
    // The button goes down for the right button too; only the click that would follow is held
    // back.
    EXPECT_TRUE (button.isDown()) << "the press still shows";
    mouse.release (centre);
    EXPECT_EQ (clicks, 0);

    // Keeps the left click from being taken as the second half of a double click.
    mouse.waitOutDoubleClickTime();
    mouse.click (centre);
    EXPECT_EQ (clicks, 1);
}

TEST_F (ActionButtonClicks, ATogglingButtonInARadioGroupStaysOnWhenClickedAgain)
{
    juce::Component group;
    group.setSize (80, 24);
    // A radio group is formed by buttons under the same parent, so the button is put into one.
    group.addAndMakeVisible (button);
    button.setClickingTogglesState (true);
    button.setRadioGroupId (1);
    DesktopMouse mouse (group);

    mouse.click (centre);
    EXPECT_TRUE (button.getToggleState());
    mouse.waitOutDoubleClickTime();
    mouse.click (centre);
    // Without the radio group, the second click would switch the button off again.
    EXPECT_TRUE (button.getToggleState());
}
} // namespace
