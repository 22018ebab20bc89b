/*
 * Checks a dimming overlay's painting and how a separator bar turns mouse drags into column
 * widths. The second part hosts the bar in a small page that owns the layout manager: hand-built
 * events go to the bar, the bar moves its item in the manager, and the page's resized() places the
 * components again. The press is sent before the drags, and the expected positions count from
 * where the bar stood at that press.
 */
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/widgets/column_separator_bar.h"
#include "ui/widgets/overlay.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::recordPainting;

class OverlayTest : public LookAndFeelTest
{
};

TEST_F (OverlayTest, DimsAndCentresItsText)
{
    Overlay overlay;
    overlay.setSize (300, 200);
    // Both start as true, so a false afterwards can only have come from the call.
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    auto recording = recordPainting (overlay);
    ASSERT_EQ (recording->operations().size(), 1u) << "an empty text draws only the fill";
    EXPECT_EQ (recording->operations()[0].colour, juce::Colour (0x80000000));
    EXPECT_EQ (recording->operations()[0].bounds, juce::Rectangle<float> (0, 0, 300, 200));

    overlay.text = "Upgrading";
    recording = recordPainting (overlay);
    const auto run = recording->findTextRun ("Upgrading");
    ASSERT_TRUE (run.has_value());
    EXPECT_EQ (run->colour, juce::Colour (0xfff0f0f0));
    EXPECT_EQ (run->font.getTypefaceName(), "Grotesk Text 55");
    EXPECT_FLOAT_EQ (run->font.getHeight(), 18.0f);
    // The middle of 300 by 200 is (150, 100); two pixels of tolerance allow for uneven text
    // extents.
    EXPECT_NEAR (run->bounds.getCentreX(), 150.0f, 2.0f);
    EXPECT_NEAR (run->bounds.getCentreY(), 100.0f, 2.0f);
}

// Two columns and the bar between them, laid out by the page's layout manager.
class Page : public juce::Component
{
public:
    Page()
    {
        // The arguments are index, minimum, maximum and preferred size. The bar is fixed at 6, and
        // 200 + 6 + 200 = 406 lets both columns have their preferred width, which puts the bar at
        // 200.
        layout.setItemLayout (0, 50, 1000, 200);
        layout.setItemLayout (1, 6, 6, 6);
        layout.setItemLayout (2, 50, 1000, 200);
        addAndMakeVisible (left);
        addAndMakeVisible (bar);
        addAndMakeVisible (right);
        // Comes last because it triggers resized(), which needs the item sizes set above.
        setSize (406, 100);
    }

    void resized() override
    {
        ++layouts;
        juce::Component* items[] = { &left, &bar, &right };
        // The false lays the items out side by side, and the true stretches them to the full
        // height.
        layout.layOutComponents (items, 3, 0, 0, getWidth(), getHeight(), false, true);
    }

    juce::StretchableLayoutManager layout;
    juce::Component left, right;
    // The bar keeps a pointer to the layout manager, which is declared earlier and so outlives it.
    // The 1 is the bar's own index among the items.
    ColumnSeparatorBar bar { &layout, 1, true };
    int layouts = 0;
};

// Builds a left-button event by hand, with both points relative to the component. The drag
// distance is position minus down.
juce::MouseEvent eventAt (juce::Component& component, juce::Point<float> position, juce::Point<float> down)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return { source, position, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, down, now, 1, false };
}

TEST_F (OverlayTest, SeparatorDragMovesItsLayoutItem)
{
    Page page;
    ASSERT_EQ (page.layout.getItemCurrentPosition (1), 200);
    ASSERT_EQ (page.bar.getX(), 200);

    const juce::Point<float> press (3.0f, 50.0f);
    page.bar.mouseDown (eventAt (page.bar, press, press));

    // The page was already laid out when it got its size, so only the difference counts.
    const auto before = page.layouts;
    page.bar.mouseDrag (eventAt (page.bar, { 2.4f, 50.0f }, press));
    EXPECT_EQ (page.layout.getItemCurrentPosition (1), 199) << "-0.6 rounds to -1";
    EXPECT_EQ (page.bar.getX(), 199) << "the page was laid out again";
    EXPECT_EQ (page.layouts, before + 1);

    page.bar.mouseDrag (eventAt (page.bar, { 2.9f, 50.0f }, press));
    EXPECT_EQ (page.layout.getItemCurrentPosition (1), 200) << "the press point restores it";

    page.bar.mouseDrag (eventAt (page.bar, { 3.2f, 50.0f }, press));
    EXPECT_EQ (page.layouts, before + 2) << "no move, no layout";

    page.bar.mouseDrag (eventAt (page.bar, { 3.0f, 10.0f }, press));
    EXPECT_EQ (page.layout.getItemCurrentPosition (1), 200) << "a vertical bar follows x only";

    // 43 - 3 = 40 moves the bar to 240. The right column keeps 406 - 246 = 160, well above its
    // minimum of 50.
    page.bar.mouseDrag (eventAt (page.bar, { 43.0f, 50.0f }, press));
    EXPECT_EQ (page.layout.getItemCurrentPosition (1), 240);
    EXPECT_EQ (page.bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
}
} // namespace
