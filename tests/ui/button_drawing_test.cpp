// Backgrounds of text buttons, toggle buttons and tick boxes under LookAndFeelNorvane.
#include "testing/ui/desktop_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;

// Records what the look-and-feel draws for buttons and checks the order, kind, bounds and colour
// of the fills. Some tests call a drawing method directly with chosen flags, others paint a whole
// toggle button, which also brings in its text. The checks rely on drawing order: for a button
// background fill 0 is the body and the outline follows, for a tick box four outline sides come
// before the tick. Enablement, focus and connected edges are read from the component, so they have
// to be set before each drawing.
const juce::Colour blue (0xff2d6cbc);

// Joins count operations starting at from, so (fills, 1, 4) covers indices 1 to 4. The first is
// always read, and at() throws if an index is past the end.
juce::Rectangle<float> unionOf (const std::vector<RecordingGraphicsContext::Operation>& operations, size_t from, size_t count)
{
    auto area = operations.at (from).bounds;

    for (auto i = from + 1; i < from + count; ++i)
        area = area.getUnion (operations.at (i).bounds);

    return area;
}

class ButtonDrawing : public LookAndFeelTest
{
protected:
    // The recorder lives on the heap because Graphics only refers to it and the test reads it
    // after the Graphics object is gone.
    std::unique_ptr<RecordingGraphicsContext> drawBackground (juce::Button& button, juce::Colour colour, bool highlighted, bool down)
    {
        auto context = std::make_unique<RecordingGraphicsContext> (button.getLocalBounds());
        juce::Graphics g (*context);
        lookAndFeel().drawButtonBackground (g, button, colour, highlighted, down);
        return context;
    }

    juce::Colour backgroundOf (juce::Button& button, juce::Colour colour, bool highlighted = false, bool down = false)
    {
        return drawBackground (button, colour, highlighted, down)->fills().at (0).colour;
    }
};

TEST_F (ButtonDrawing, BackgroundFollowsTheButtonsState)
{
    juce::TextButton button ("OK");
    button.setSize (80, 30);

    // The button never has focus in this test, so the factor is 0.9. The other states are derived
    // from this colour, and a pressed button looks the same whether highlighted or not.
    const auto idle = blue.withMultipliedSaturation (0.9f);

    struct Case
    {
        const char* name;
        bool enabled, highlighted, down;
        juce::Colour expected;
    };

    const Case cases[] {
        { "idle", true, false, false, idle },
        { "disabled", false, false, false, idle.withMultipliedAlpha (0.5f) },
        { "highlighted", true, true, false, idle.contrasting (0.05f) },
        { "down", true, false, true, idle.contrasting (0.2f) },
        { "down and highlighted", true, true, true, idle.contrasting (0.2f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Enablement is a property of the button, while highlighted and down are passed to the
        // drawing call as arguments.
        button.setEnabled (c.enabled);
        const auto recording = drawBackground (button, blue, c.highlighted, c.down);
        const auto fills = recording->fills();
        ASSERT_EQ (fills.size(), 5u); // the fill and the four sides of the outline
        EXPECT_EQ (fills[0].colour, c.expected);
        // The body is inset by half a pixel on each side: 80 by 30 becomes 79 by 29 at (0.5, 0.5).
        EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (0.5f, 0.5f, 79.0f, 29.0f));
        EXPECT_EQ (fills[1].colour, button.findColour (juce::ComboBox::outlineColourId));
        // drawRect keeps the outline inside the rectangle.
        EXPECT_EQ (unionOf (fills, 1, 4), fills[0].bounds);
    }

    button.setEnabled (true);
    EXPECT_EQ (backgroundOf (button, blue).getAlpha(), 0xff);
    button.setEnabled (false);
    // Half of 255 is 127.5, so a difference of one from 0x80 is allowed for rounding.
    EXPECT_NEAR (backgroundOf (button, blue).getAlpha(), 0x80, 1);
}

TEST_F (ButtonDrawing, FocusRaisesTheSaturationAndLeavesAGreyAlone)
{
    juce::TextButton button ("OK"), other ("Other");
    button.setBounds (10, 10, 80, 30);
    other.setBounds (100, 10, 80, 30);
    // Keyboard focus can only go to a component that is showing, so the buttons need a real
    // window.
    const ferrin::testing::DesktopWindow window ({ &button, &other }, 200, 50);

    // Focus goes to the other button first, so that the one being drawn is certain not to have it.
    ASSERT_TRUE (ferrin::testing::giveFocus (other));
    const auto unfocused = backgroundOf (button, blue);

    ASSERT_TRUE (ferrin::testing::giveFocus (button));
    const auto focused = backgroundOf (button, blue);

    EXPECT_EQ (unfocused, blue.withMultipliedSaturation (0.9f));
    // The blue has a saturation of 143 / 188, about 0.76. Unfocused that becomes about 0.68 and
    // focused about 0.99, still below the limit of 1, so the factor shows in full.
    EXPECT_EQ (focused, blue.withMultipliedSaturation (1.3f));
    EXPECT_GT (focused.getSaturation(), unfocused.getSaturation());

    const juce::Colour grey (0xff646464);
    // A grey has saturation 0, which stays 0 under a factor. The button still has the focus here,
    // so the 1.3 is the factor being tested.
    EXPECT_EQ (backgroundOf (button, grey), grey);
}

TEST_F (ButtonDrawing, OnlyButtonsConnectedLeftOrRightStrokeAPath)
{
    juce::TextButton button ("OK");
    button.setSize (80, 30);

    const std::pair<int, Kind> cases[] {
        { 0, Kind::fillRect },
        { juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom, Kind::fillRect },
        { juce::Button::ConnectedOnLeft, Kind::fillPath },
        { juce::Button::ConnectedOnRight, Kind::fillPath },
    };

    for (const auto& [edges, kind] : cases)
    {
        SCOPED_TRACE (edges);
        button.setConnectedEdges (edges);
        const auto fills = drawBackground (button, blue, false, false)->fills();
        ASSERT_GE (fills.size(), 2u);

        for (const auto& fill : fills)
            EXPECT_EQ (fill.kind, kind);

        if (kind == Kind::fillPath)
        {
            // The stroke is centred on the edge and the corners stay square.
            ASSERT_EQ (fills.size(), 2u);
            // The outline runs along 0.5 to 79.5 and 0.5 to 29.5; a line one pixel wide centred
            // there reaches half a pixel further, to the full 80 by 30.
            EXPECT_EQ (fills[1].bounds, juce::Rectangle<float> (0.0f, 0.0f, 80.0f, 30.0f));
        }
    }
}

TEST_F (ButtonDrawing, ToggleButtonSizesItsTickBoxAndTextFromItsHeight)
{
    juce::ToggleButton toggle ("Loop");
    toggle.setBounds (0, 0, 200, 40);
    // The toggle must be on, or there would be no tick to check.
    toggle.setToggleState (true, juce::dontSendNotification);

    const auto recording = ferrin::testing::recordPainting (toggle);
    const auto fills = recording->fills();
    ASSERT_GE (fills.size(), 5u);

    // The tick box outline: four sides around 16.5 by 16.5 at (4, 11.75).
    EXPECT_EQ (unionOf (fills, 0, 4), juce::Rectangle<float> (4.0f, 11.75f, 16.5f, 16.5f));
    EXPECT_EQ (fills[0].colour, juce::Colour (0x80f0f0f0));

    // The tick inside (x + 4, y + 5, w - 8, h - 10).
    EXPECT_EQ (fills[4].kind, Kind::fillPath);
    EXPECT_EQ (fills[4].colour, juce::Colour (0xfff0f0f0));
    EXPECT_TRUE (juce::Rectangle<float> (8.0f, 16.75f, 8.5f, 6.5f).expanded (0.01f).contains (fills[4].bounds));

    const auto text = recording->findTextRun ("Loop");
    ASSERT_TRUE (text.has_value());
    // The text height is 0.75 of the button's height but at most 15: a height of 40 would give 30.
    // The tick box follows from it, 15 × 1.1 = 16.5, centred at (40 - 16.5) / 2 = 11.75.
    EXPECT_FLOAT_EQ (text->font.getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (text->bounds.getX(), 26.0f); // roundToInt (16.5), which is 16, + 10
}

TEST_F (ButtonDrawing, ANarrowTickBoxDrawsItsOutlineButNoVisibleTick)
{
    juce::ToggleButton toggle;
    toggle.setSize (20, 20);

    RecordingGraphicsContext context (toggle.getLocalBounds());
    juce::Graphics g (context);
    lookAndFeel().drawTickBox (g, toggle, 2.0f, 2.0f, 7.0f, 12.0f, true, true, false, false);

    const auto fills = context.fills();
    ASSERT_EQ (fills.size(), 5u);
    EXPECT_EQ (unionOf (fills, 0, 4), juce::Rectangle<float> (2.0f, 2.0f, 7.0f, 12.0f));
    // A width of 7 less 8 would be negative, so the tick ends up with no width. Its fill is still
    // recorded, which is why five fills are expected.
    EXPECT_EQ (fills[4].bounds.getWidth(), 0.0f);
}

TEST_F (ButtonDrawing, DisabledToggleButtonTextIsHalfOpaque)
{
    juce::ToggleButton toggle ("Loop");
    // A height of 16 keeps the text below the ceiling of 15, so the proportion itself is checked.
    toggle.setBounds (0, 0, 200, 16);
    toggle.setEnabled (false);

    const auto recording = ferrin::testing::recordPainting (toggle);
    const auto text = recording->findTextRun ("Loop");
    ASSERT_TRUE (text.has_value());
    EXPECT_FLOAT_EQ (text->font.getHeight(), 12.0f); // 0.75 × 16
    EXPECT_NEAR (text->colour.getAlpha(), 0x80, 1);
}
} // namespace
