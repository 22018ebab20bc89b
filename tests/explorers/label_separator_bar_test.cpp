/*
 * Checks a separator bar carrying three buttons: its geometry, its calls to the API and its effect
 * on a parent layout. The bar and the queue list get the same KEEPINVIEW node, so a change made
 * through one reaches the other by that node's value property. Button clicks are delivered by the
 * message loop, which is why the tests pump messages before they look at the result. The drag test
 * puts the bar between two plain components placed by one layout manager.
 */
#include <gtest/gtest.h>

#include "explorers/ferrin_queue_list_box.h"
#include "explorers/label_separator_bar.h"
#include "state/identifiers.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/modal_answers.h"

namespace
{
using ferrin::testing::RecordingFacade;

// A page area, the bar and a queue stacked as the device view stacks them.
struct Stack : juce::Component
{
    // The index 1 given to the bar must match its place in the item limits below and in the array
    // in resized().
    Stack (FerrinApiIfc& api, juce::ValueTree keepInView) : bar (&layout, 1, false, api, keepInView)
    {
        // The limits are minimum, maximum and preferred size: positive numbers are pixels,
        // negative ones a share of the whole. At 600 pixels high the top may take 240 to 570,
        // while the bar is fixed at 28.
        layout.setItemLayout (0, 240, -0.95, -0.7);
        layout.setItemLayout (1, 28, 28, 28);
        layout.setItemLayout (2, 40, -0.7, -0.3);
        addAndMakeVisible (top);
        addAndMakeVisible (bar);
        addAndMakeVisible (bottom);
        bar.labelText = "Ferrins";
        // Setting the size runs the first layout, so the limits and the children have to be in
        // place by now.
        setSize (800, 600);
    }

    void resized() override
    {
        ++layouts;
        juce::Component* items[] = { &top, &bar, &bottom };
        layout.layOutComponents (items, 3, 0, 0, getWidth(), getHeight(), true, true);
    }

    juce::StretchableLayoutManager layout;
    juce::Component top, bottom;
    LabelSeparatorBar bar;
    int layouts = 0;
};

class QueueHeaderBar : public ferrin::testing::LookAndFeelTest
{
protected:
    RecordingFacade api;
    juce::ValueTree keepInView { IDs::KEEPINVIEW };
};

TEST_F (QueueHeaderBar, ControlsFromTheRightEdge)
{
    LabelSeparatorBar bar (nullptr, 1, false, api, keepInView);
    struct Case
    {
        int width;
        juce::Rectangle<int> clearFinished, clearAll, autoScroll;
    };
    // The auto-scroll slice ends 192 pixels from the right edge. At 250 wide that leaves 0 to 58,
    // whose centre is 29, so the 102-pixel button starts at 29 - 51 = -22.
    const Case cases[] = {
        { 800, { 706, 3, 82, 22 }, { 620, 3, 82, 22 }, { 506, 3, 102, 22 } },
        // 150 wide: the buttons keep their size centred on what is left of their slices, 52 and 0 pixels.
        { 150, { 56, 3, 82, 22 }, { -15, 3, 82, 22 }, { -51, 3, 102, 22 } },
        { 300, { 206, 3, 82, 22 }, { 120, 3, 82, 22 }, { 6, 3, 102, 22 } },
        { 250, { 156, 3, 82, 22 }, { 70, 3, 82, 22 }, { -22, 3, 102, 22 } },
    };
    for (const auto& c : cases)
    {
        bar.setSize (c.width, 28);
        EXPECT_EQ (bar.getClearFinishedButton().getBounds(), c.clearFinished) << c.width;
        EXPECT_EQ (bar.getClearAllButton().getBounds(), c.clearAll) << c.width;
        EXPECT_EQ (bar.getAutoScrollButton().getBounds(), c.autoScroll) << c.width;
    }
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    EXPECT_TRUE (bar.isOpaque());

    bar.setSize (300, 28);
    const auto image = ferrin::testing::paintComponent (bar);
    // At this width the leftmost button starts at x 6 and y 3, so the pixel at 2, 2 shows the bare
    // background.
    EXPECT_EQ (ferrin::testing::pixelAt (image, 2, 2), juce::Colour (0xff2b2b2b));
}

TEST_F (QueueHeaderBar, ButtonsClearTheQueue)
{
    LabelSeparatorBar bar (nullptr, 1, false, api, keepInView);
    bar.getClearFinishedButton().triggerClick();
    bar.getClearAllButton().triggerClick();
    ferrin::testing::pumpUntil ([&] { return api.calls.size() == 2; });
    EXPECT_EQ (api.calls, (juce::StringArray { "clearFinished", "clearAll" }));
}

TEST_F (QueueHeaderBar, AutoScrollAndTheQueueMenuItemStayInStep)
{
    keepInView.setProperty (IDs::value, true, nullptr);
    LabelSeparatorBar bar (nullptr, 1, false, api, keepInView);
    FerrinQueueListBox queue (api, keepInView);
    ferrin::testing::ModalAnswers prompts;
    auto& toggle = bar.getAutoScrollButton();
    int clicks = 0;
    toggle.onStateChange = {};
    EXPECT_TRUE (toggle.getToggleState());

    // The toggle, clicked off, writes the node, which the queue follows.
    bar.setSize (600, 28);
    toggle.triggerClick();
    ferrin::testing::pumpUntil ([&] { return ! keepInView[IDs::value]; });
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (queue.isKeepingActiveInView());

    // The menu item turns it on again; the toggle follows without a click.
    toggle.onClick = [&] { ++clicks; };
    prompts.queueMenu (FerrinQueueListBox::keepInViewItem);
    queue.runQueueMenu (-1);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (keepInView[IDs::value], juce::var (true));
}

TEST_F (QueueHeaderBar, DraggingMovesTheBoundaryAndLaysTheParentOut)
{
    Stack stack (api, keepInView);
    const auto barTop = stack.bar.getY();
    const auto layoutsBefore = stack.layouts;
    ferrin::testing::DesktopMouse mouse (stack);
    mouse.press ({ 10, barTop + 10 });
    mouse.move ({ 10, barTop - 5 });
    mouse.move ({ 10, barTop - 20 });
    mouse.release ({ 10, barTop - 20 });
    // From 10 below the bar's top to 20 above it is a shift of 30. The top component starts at 0,
    // so its height equals the bar's new y.
    EXPECT_EQ (stack.layout.getItemCurrentPosition (1), barTop - 30);
    EXPECT_EQ (stack.bar.getY(), barTop - 30);
    EXPECT_EQ (stack.top.getHeight(), barTop - 30);
    EXPECT_GT (stack.layouts, layoutsBefore);
}
} // namespace
