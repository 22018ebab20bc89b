/*
 * Checks a slider combined with a title and an editable value field: its setup, its layout and the
 * way a value travels between the parts. Text entered in the field is turned into a number within
 * the slider's range and written back to the field, while setValue updates the slider and
 * refreshes the field. The click tests drive a sized control with a mouse and let the double-click
 * time pass between clicks that must count separately.
 */
#include "testing/message_pump.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "ui/widgets/horizontal_slider.h"

namespace
{
using ferrin::testing::DesktopMouse;
using ferrin::testing::LookAndFeelTest;

class HorizontalSliderTest : public LookAndFeelTest
{
};

TEST_F (HorizontalSliderTest, ConstructionConfiguresSliderAndField)
{
    HorizontalSlider control ({}, juce::Justification::centredLeft);

    EXPECT_EQ (control.slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (control.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (control.slider.getRange(), juce::Range<double> (0.0, 127.0));
    EXPECT_EQ (control.slider.getInterval(), 1.0);
    EXPECT_FALSE (control.slider.isScrollWheelEnabled());
    EXPECT_EQ (control.hue, 9);
    EXPECT_EQ (control.slider.hue, 9);
    EXPECT_EQ (control.valueField.getName(), "100");
    EXPECT_EQ (control.valueField.getText(), "0");
    EXPECT_TRUE (control.valueField.isEditableOnSingleClick());
    EXPECT_TRUE (control.valueField.isEditableOnDoubleClick());
    EXPECT_EQ (control.title.getJustificationType(), juce::Justification::centredLeft);

    control.setHue (6);
    EXPECT_EQ (control.slider.hue, 6) << "the hue reaches the inner slider";

    control.setMouseWheelEnabled (true);
    EXPECT_TRUE (control.slider.isScrollWheelEnabled());
}

TEST_F (HorizontalSliderTest, Layout)
{
    struct Case
    {
        const char* title;
        int width, position;
        juce::Rectangle<int> title_, field, slider;
    };

    constexpr int h = 30;
    // The slider gets what the title and field leave, plus 10: 200 - 60 + 10 = 150, or 98 once the
    // title's 52 are taken off. With nothing left it is just 10 wide. A field wider than its space
    // is centred on it, so in 40 pixels it starts at 20 - 30 = -10. Position 2 puts the field at
    // the bottom, leaving the slider 30 - 22 = 8 high, and position 3 shows no field.
    const Case cases[] = {
        { "", 200, 1, {}, { 140, 4, 60, 22 }, { 0, 0, 150, h } },
        { "Volume", 200, 1, { 8, 0, 44, h }, { 140, 4, 60, 22 }, { 52, 0, 98, h } },
        { "", 40, 1, {}, { -10, 4, 60, 22 }, { 0, 0, 10, h } },
        { "Volume", 30, 1, { 8, 0, 22, h }, { 0, 4, 60, 22 }, { 30, 0, 10, h } },
        { "", 200, 2, {}, { 80, 8, 40, 22 }, { 0, 0, 210, 8 } },
        { "", 200, 3, {}, {}, { 0, 0, 210, h } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.title) + " " + juce::String (c.width) + " " + juce::String (c.position));
        HorizontalSlider control (c.title, juce::Justification::centredLeft);
        // A plain field that triggers no layout itself, so it is set before setSize, which does.
        control.valueLabelPosition = c.position;
        control.setSize (c.width, h);

        EXPECT_EQ (control.title.getBounds(), c.title_);
        EXPECT_EQ (control.valueField.getBounds(), c.field);
        EXPECT_EQ (control.slider.getBounds(), c.slider);
    }
}

TEST_F (HorizontalSliderTest, TypedTextIsTruncatedAndClampedToTheRange)
{
    // Fractions are cut off, not rounded, and reading stops at the comma, so "1,000" gives 1. The
    // very large numbers do not fit an int and must end at 127 or 0 instead of wrapping round.
    const std::pair<const char*, double> cases[] = {
        { "12.7", 12.0 },
        { "abc", 0.0 },
        { "99999999999", 127.0 },
        { "-99999999999", 0.0 },
        { "64", 64.0 },
        { "1,000", 1.0 },
        { "-5", 0.0 },
    };

    for (const auto& [typed, expected] : cases)
    {
        SCOPED_TRACE (typed);
        HorizontalSlider control ({}, juce::Justification::centredLeft);
        // None of the expected results is 50, so a text that was ignored cannot pass.
        control.setValue (50, juce::dontSendNotification);

        control.valueField.setText (typed, juce::sendNotificationSync);

        EXPECT_EQ (control.slider.getValue(), expected);
        EXPECT_EQ (control.valueField.getText(), juce::String ((int) expected));
    }
}

TEST_F (HorizontalSliderTest, SetValueHighlightsOnlyAChange)
{
    HorizontalSlider control ({}, juce::Justification::centredLeft);
    control.setValue (100, juce::dontSendNotification);
    EXPECT_EQ (control.slider.highlight, 1.0f);
    EXPECT_EQ (control.valueField.getText(), "100");

    // Both are changed by hand, so the second call with the same 100 shows what it touches: the
    // highlight must stay off while the stale text is replaced.
    control.slider.highlight = 0.0f;
    control.valueField.setText ("stale", juce::dontSendNotification);
    control.setValue (100, juce::dontSendNotification);

    EXPECT_EQ (control.slider.highlight, 0.0f);
    EXPECT_EQ (control.valueField.getText(), "100") << "the field is refreshed anyway";

    control.slider.textFromValueFunction = [] (double v) { return juce::String (v) + " dB"; };
    control.setValue (3, juce::dontSendNotification);
    EXPECT_EQ (control.valueField.getText(), "3 dB");
}

class HorizontalSliderClicks : public HorizontalSliderTest
{
protected:
    HorizontalSliderClicks()
    {
        control.setSize (200, 30);
        control.setValue (64, juce::dontSendNotification);
    }

    HorizontalSlider control { {}, juce::Justification::centredLeft };
    // At this size the field covers x 140 to 200 and y 4 to 26, so this is its centre.
    const juce::Point<int> inField { 170, 15 };
};

TEST_F (HorizontalSliderClicks, OnlyADoubleClickEditsTheField)
{
    DesktopMouse mouse (control);

    mouse.click (inField);
    mouse.waitOutDoubleClickTime();
    // The label is marked as editable on a single click too, yet one click must not open its
    // editor.
    EXPECT_FALSE (control.valueField.isBeingEdited());

    mouse.click (inField);
    mouse.click (inField);
    ASSERT_TRUE (control.valueField.isBeingEdited());
    EXPECT_FALSE (control.valueField.getCurrentTextEditor()->isPopupMenuEnabled());
}

TEST_F (HorizontalSliderClicks, ARightClickDoesNotMoveTheSlider)
{
    DesktopMouse mouse (control);

    mouse.click ({ 20, 15 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (control.slider.getValue(), 64.0);

    // Without this wait the left click could be taken as the second half of a double click.
    mouse.waitOutDoubleClickTime();
    mouse.click ({ 20, 15 });
    // 64 is about the middle of the range, and x 20 lies near the slider's left end, so the value
    // must fall.
    EXPECT_LT (control.slider.getValue(), 64.0) << "a left click does";
    EXPECT_EQ (control.valueField.getText(), juce::String ((int) control.slider.getValue()));
}
} // namespace
