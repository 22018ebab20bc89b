/*
 * Checks that a text button draws its label and its underline in one colour chosen by the mouse
 * state, and that the underline vanishes at zero width. The states are set directly, without a
 * mouse.
 */
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/widgets/raw_text_button.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::recordPainting;

using RawTextButtonDrawing = LookAndFeelTest;

TEST_F (RawTextButtonDrawing, TextAndUnderlineTakeTheStatesColour)
{
    RawTextButton button ("OS Upgrade");
    button.setSize (100, 20);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff8090a0));

    // Only the normal state uses the colour set above; the hover and pressed colours do not depend
    // on it.
    const std::pair<juce::Button::ButtonState, juce::Colour> cases[] = {
        { juce::Button::buttonNormal, juce::Colour (0xff8090a0) },
        { juce::Button::buttonOver, juce::Colour (0xffc8c8c8) },
        { juce::Button::buttonDown, juce::Colour (0xff323232) },
    };

    for (const auto& [state, colour] : cases)
    {
        button.setState (state);
        const auto recording = recordPainting (button);
        const auto fills = recording->fills();
        ASSERT_EQ (fills.size(), 1u);
        // The underline is the bottom pixel row, 20 - 1 = 19, over the full width.
        EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (0.0f, 19.0f, 100.0f, 1.0f));
        EXPECT_EQ (fills[0].colour, colour);
        EXPECT_EQ (recording->findTextRun ("OS Upgrade")->colour, colour);
    }
}

TEST_F (RawTextButtonDrawing, AButtonOfNoWidthHasNoUnderline)
{
    RawTextButton button ("OS Upgrade");
    button.setSize (0, 20);
    EXPECT_TRUE (recordPainting (button)->fills().empty());
}
} // namespace
