/*
 * Checks that a label hands single clicks to its parent and keeps double clicks for opening its
 * editor. Simulated clicks land on a point inside the label, and the parent counts what reaches
 * it.
 */
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "ui/widgets/sneaky_label.h"

namespace
{
using ferrin::testing::DesktopMouse;
using ferrin::testing::LookAndFeelTest;

class CountingParent : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent& e) override
    {
        ++downs;
        lastDown = e.getPosition();
    }

    void mouseDrag (const juce::MouseEvent&) override { ++drags; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    int downs = 0, drags = 0, ups = 0;
    juce::Point<int> lastDown;
};

class SneakyLabelClicks : public LookAndFeelTest
{
protected:
    SneakyLabelClicks()
    {
        parent.setSize (200, 40);
        parent.addAndMakeVisible (label);
        label.setBounds (100, 10, 60, 20);
        // Editing is switched on for single and double clicks alike, so a single click that opens
        // no editor is the label's own doing.
        label.setEditable (true, true);
    }

    CountingParent parent;
    SneakyLabel label { "value", "64" };
    // Given in the parent's coordinates; inside the label it is (120 - 100, 20 - 10) = (20, 10).
    const juce::Point<int> inLabel { 120, 20 };
};

TEST_F (SneakyLabelClicks, ASingleClickGoesToTheParentAndOpensNoEditor)
{
    DesktopMouse mouse (parent);

    mouse.press (inLabel);
    mouse.move (inLabel + juce::Point<int> (8, 0));
    mouse.release (inLabel + juce::Point<int> (8, 0));
    // Without the wait the next click would count as the second half of a double click.
    mouse.waitOutDoubleClickTime();
    mouse.click (inLabel);

    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (parent.downs, 2);
    EXPECT_EQ (parent.ups, 2);
    // One move may arrive as several drag events, so only a minimum is checked.
    EXPECT_GE (parent.drags, 1);
    EXPECT_EQ (parent.lastDown, juce::Point<int> (20, 10)) << "the event stays relative to the label";
}

TEST_F (SneakyLabelClicks, ADoubleClickOpensTheEditorWithoutItsPopupMenu)
{
    DesktopMouse mouse (parent);

    mouse.click (inLabel);
    mouse.click (inLabel);

    ASSERT_TRUE (label.isBeingEdited());
    EXPECT_FALSE (label.getCurrentTextEditor()->isPopupMenuEnabled());
}
} // namespace
