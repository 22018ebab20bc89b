#include <gtest/gtest.h>

#include "testing/message_pump.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/find_child.h"
#include "testing/ui/look_and_feel_test.h"
#include "ui/hover_tooltip_window.h"

namespace
{
using ferrin::testing::DesktopMouse;
using ferrin::testing::pumpUntil;

// A window of 300 x 200 with a button that has a tooltip, the pointer driven through its peer.
struct HoverTooltips : ferrin::testing::LookAndFeelTest
{
    HoverTooltips()
    {
        owner.setSize (300, 200);
        button.setTooltip ("tip");
        button.setBounds (100, 80, 100, 40);
        owner.addAndMakeVisible (button);
    }

    int tooltipChildren() const { return ferrin::testing::countChildren<juce::TooltipWindow> (owner); }

    juce::Component owner;
    juce::TextButton button { "b" };
    DesktopMouse mouse { owner };
    HoverTooltipWindow tooltips { owner, 1000 };
};

TEST_F (HoverTooltips, TheTooltipWindowLivesOnlyWhileThePointerIsOverTheComponent)
{
    // Nothing polls while the pointer is elsewhere.
    EXPECT_EQ (tooltips.getTooltipWindow(), nullptr);
    EXPECT_EQ (tooltipChildren(), 0);

    mouse.move ({ 20, 20 });
    ASSERT_TRUE (pumpUntil ([&] { return tooltips.getTooltipWindow() != nullptr; }));
    EXPECT_EQ (tooltips.getTooltipWindow()->getParentComponent(), &owner);

    // From the owner onto a child and back: one window all along.
    const auto* first = tooltips.getTooltipWindow();
    mouse.move ({ 150, 100 });
    mouse.move ({ 20, 20 });
    mouse.move ({ 150, 100 });
    ASSERT_TRUE (ferrin::testing::pumpPostedMessages());
    EXPECT_EQ (tooltips.getTooltipWindow(), first);
    EXPECT_EQ (tooltipChildren(), 1);

    // Out of the window from the child, and in again.
    mouse.move ({ 400, 300 });
    ASSERT_TRUE (pumpUntil ([&] { return tooltips.getTooltipWindow() == nullptr; }));
    EXPECT_EQ (tooltipChildren(), 0);
    mouse.move ({ 150, 100 });
    ASSERT_TRUE (pumpUntil ([&] { return tooltips.getTooltipWindow() != nullptr; }));
    EXPECT_EQ (tooltipChildren(), 1);
}

TEST_F (HoverTooltips, ATipShownOverAChildGoesWithThePointer)
{
    mouse.move ({ 150, 100 });
    ASSERT_TRUE (pumpUntil ([&] { return tooltips.getTooltipWindow() != nullptr; }));
    tooltips.getTooltipWindow()->displayTip (owner.localPointToGlobal (juce::Point<int> (150, 100)), "tip");
    ASSERT_TRUE (pumpUntil ([&] { return tooltips.getTooltipWindow()->isVisible(); }));

    mouse.move ({ -40, 100 });
    ASSERT_TRUE (pumpUntil ([&] { return tooltipChildren() == 0; }));
}
} // namespace
