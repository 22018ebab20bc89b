/*
 * Drives the refresh button with a fake cache whose number of pending requests each test sets by
 * hand. Some tests call timerCallback themselves to count exact steps and repaints; others put the
 * button in a desktop window and pump messages, so that the real timer and the vertical blank do
 * the work. A change of the number reaches the button only when it next looks at the cache. The
 * last tests check the hover colour, the painted glyph and the label that the table factory makes.
 */
#include <gtest/gtest.h>

#include "explorers/refresh_button.h"
#include "explorers/table_small_label_factory.h"
#include "state/listing_cache_ifc.h"
#include "testing/message_pump.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/repaint_counter.h"

#include <cmath>

namespace
{
using ferrin::testing::countPixels;
using ferrin::testing::paintComponent;

// A cache that answers one question for real, the number of pending requests. Listeners are
// dropped, so a button under test can learn of a change only by asking again.
struct PendingCount : ListingCacheIfc
{
    std::vector<FileListingEntry> getSampleListing (const juce::String&) override { return {}; }
    std::vector<FileListingEntry> getRawListing (const juce::String&) override { return {}; }
    std::vector<DataListingEntry> getDataListing (const juce::String&) override { return {}; }
    bool hasListing (int, const juce::String&) override { return false; }
    void addListener (Listener*) override {}
    void removeListener (Listener*) override {}
    size_t getNumPendingRequests() override { return pending; }
    void requestRefresh (int, const juce::String&) override {}

    size_t pending = 0;
};

class RefreshButtonTest : public ferrin::testing::LookAndFeelTest
{
protected:
    // Declared before the button, which is constructed from it and asks it for the number on every
    // look.
    PendingCount cache;
    RefreshButton button { cache };
};

TEST_F (RefreshButtonTest, AnEmptyQueueKeepsTheArrowUprightAndTellsZero)
{
    EXPECT_EQ (button.getName(), "Refresh");
    button.timerCallback();
    EXPECT_EQ (button.getTooltip(), "Number of requests active: 0");
    EXPECT_EQ (button.getPhase(), 0.0f);

    cache.pending = 3;
    // At 0.01 a tick, 40 ticks bring the phase to about 0.4, short of a full turn and well over
    // the 0.3 asked for below.
    for (int tick = 0; tick < 40; ++tick)
        button.timerCallback();
    EXPECT_EQ (button.getTooltip(), "Number of requests active: 3");
    EXPECT_GT (button.getPhase(), 0.3f);

    cache.pending = 0;
    // A single tick is enough: the phase goes from about 0.4 straight to 0 and the turn is not
    // finished first.
    button.timerCallback();
    EXPECT_EQ (button.getPhase(), 0.0f) << "the arrow snaps back when the queue empties";
}

TEST_F (RefreshButtonTest, RepaintsWhileItTurnsAndOnceWhenItStops)
{
    button.setSize (22, 22);
    button.setVisible (true);
    auto& repaints = ferrin::testing::RepaintCounter::installOn (button);
    // Returns only the repaints made during these ticks, so those from sizing and showing the
    // button don't count. No messages are pumped in this test, so a timer the button starts can't
    // fire and add ticks of its own.
    const auto repaintsOverTicks = [&] (int ticks) {
        const auto before = repaints.count;
        for (int i = 0; i < ticks; ++i)
            button.timerCallback();
        return repaints.count - before;
    };

    EXPECT_EQ (repaintsOverTicks (30), 0) << "nothing queued: nothing to paint";
    EXPECT_FALSE (button.isTimerRunning());
    cache.pending = 2;
    EXPECT_EQ (repaintsOverTicks (30), 30);
    EXPECT_EQ (button.getTimerInterval(), RefreshButton::turningIntervalMs);
    cache.pending = 0;
    // The first of the 30 ticks sees the empty queue and paints the upright arrow; the other 29
    // find nothing to change.
    EXPECT_EQ (repaintsOverTicks (30), 1) << "the arrow snaps back once";
    EXPECT_FALSE (button.isTimerRunning()) << "a still button runs no timer";
}

// Only a button on screen looks at the cache: the device view keeps most of its six out of sight.
TEST_F (RefreshButtonTest, PollsOnlyWhileItIsShowing)
{
    juce::Component page;
    page.setBounds (0, 0, 60, 40);
    button.setBounds (0, 0, 22, 22);
    page.addAndMakeVisible (button);
    // The button is visible and has a parent, but the page is in no window, so it isn't showing
    // and neither way of polling may run.
    EXPECT_FALSE (button.isTimerRunning()) << "not on screen yet";
    EXPECT_FALSE (button.watchesVerticalBlank()) << "not on screen yet";

    // Set before the window opens: no message is pumped before the tooltip is read, so the 2 must
    // come from a look made while the button comes into view.
    cache.pending = 2;
    ferrin::testing::DesktopWindow window ({ &page }, 60, 40);
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTooltip(), "Number of requests active: 2") << "a button coming into view looks at once";
    EXPECT_EQ (button.getTimerInterval(), RefreshButton::turningIntervalMs);

    page.setVisible (false);
    EXPECT_FALSE (button.isTimerRunning()) << "the button of a hidden page stops polling";
    EXPECT_FALSE (button.watchesVerticalBlank()) << "the button of a hidden page stops polling";
    // Changed while the page is hidden and nothing polls, so the 0 in the tooltip below proves a
    // fresh look when the page is shown again.
    cache.pending = 0;
    page.setVisible (true);
    EXPECT_FALSE (button.isTimerRunning()) << "a still button runs no timer of its own";
    EXPECT_TRUE (button.watchesVerticalBlank());
    EXPECT_EQ (button.getTooltip(), "Number of requests active: 0");

    // The page itself stays on screen here; losing its parent alone must stop the button.
    page.removeChildComponent (&button);
    EXPECT_FALSE (button.isTimerRunning()) << "taken off the page";
    EXPECT_FALSE (button.watchesVerticalBlank()) << "taken off the page";
}

// A still button learns of new requests on its window's vertical blank, which the window wakes
// the message loop for anyway, and its own timer runs only while the arrow turns.
TEST_F (RefreshButtonTest, AStillButtonStartsTurningOnAVerticalBlankAndStopsItsTimerWhenDone)
{
    juce::Component page;
    page.setBounds (0, 0, 60, 40);
    button.setBounds (0, 0, 22, 22);
    page.addAndMakeVisible (button);
    ferrin::testing::DesktopWindow window ({ &page }, 60, 40);
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_TRUE (button.watchesVerticalBlank());
    EXPECT_EQ (button.getPhase(), 0.0f);

    // Setting the number notifies nobody. The still button finds it at a later vertical blank,
    // which arrives only while messages are pumped.
    cache.pending = 3;
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return button.isTimerRunning(); }));
    EXPECT_EQ (button.getTimerInterval(), RefreshButton::turningIntervalMs);
    EXPECT_EQ (button.getTooltip(), "Number of requests active: 3");
    // Three steps of 0.01, more than a single look could give, so the timer must have fired
    // repeatedly.
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return button.getPhase() >= 0.03f; })) << "the timer turns the arrow";

    // From here the running timer, not the vertical blank, has to notice the empty queue and stop
    // itself.
    cache.pending = 0;
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return ! button.isTimerRunning(); }));
    EXPECT_EQ (button.getPhase(), 0.0f);
    EXPECT_EQ (button.getTooltip(), "Number of requests active: 0");
    EXPECT_TRUE (button.watchesVerticalBlank()) << "the vertical blank takes over again";

    cache.pending = 1;
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return button.isTimerRunning(); })) << "and notices the next request";
    EXPECT_EQ (button.getTooltip(), "Number of requests active: 1");
}

// 250 ticks of 0.01 make two and a half turns, so the phase passes the end of the circle on the
// way. Every tick is checked, as a jump at the wrap would be seen as a jerk of the arrow.
TEST_F (RefreshButtonTest, APendingQueueTurnsOneStepPerTickAndWrapsWithoutAJump)
{
    cache.pending = 1;
    float previous = button.getPhase();
    bool wrapped = false;
    for (int tick = 0; tick < 250; ++tick)
    {
        button.timerCallback();
        const auto phase = button.getPhase();
        ASSERT_GE (phase, 0.0f);
        ASSERT_LE (phase, 1.0f);
        // Forward by one step, measured round the circle.
        auto advance = phase - previous;
        // A phase smaller than the last one means the circle was closed: from 0.99 to 0.0 is
        // -0.99, and adding 1 gives the true step of 0.01.
        if (advance < 0.0f)
        {
            advance += 1.0f;
            wrapped = true;
        }
        ASSERT_NEAR (advance, 0.01f, 1.0e-4f) << "at tick " << tick;
        previous = phase;
    }
    EXPECT_TRUE (wrapped);
}

// Each colour channel moves two sevenths of its distance to 255, with the fraction cut off. For
// 0x30 that is 48 + 207 * 2 / 7 = 107.1, so 107 or 0x6b; for 0x1e it is 30 + 225 * 2 / 7 = 94.3,
// so 94 or 0x5e. White has no distance left and stays, and the alpha of 0x80 comes back unchanged.
TEST (RefreshButtonColours, HoverLightensTwoSeventhsTowardsWhiteAndKeepsAlpha)
{
    struct Case
    {
        juce::uint32 colour, expected;
    };
    for (auto [colour, expected] : { Case { 0xff000000, 0xff484848 }, Case { 0xffffffff, 0xffffffff },
                                     Case { 0x80306090, 0x806b8daf }, Case { 0xff1e1e1e, 0xff5e5e5e } })
        EXPECT_EQ (RefreshButton::lightenedForHover (juce::Colour (colour)).getARGB(), expected)
            << juce::String::toHexString ((int) colour);
}

TEST_F (RefreshButtonTest, PaintsItsGlyphInTheColourOfItsState)
{
    const juce::Colour normal (0xff30c060), down (0xffc03060);
    button.setColour (RefreshButton::glyphColourId, normal);
    button.setColour (RefreshButton::glyphDownColourId, down);
    button.setSize (24, 24);

    struct Case
    {
        juce::Button::ButtonState state;
        // The colour that must be missing belongs to another state, so a glyph painted in the
        // wrong colour, or in both, fails.
        juce::Colour drawn, absent;
    };
    const auto hovered = RefreshButton::lightenedForHover (normal);
    // The pressed state is lightened as well, starting from the down colour, because the pointer
    // is over a button being pressed.
    for (const auto& c : { Case { juce::Button::buttonNormal, normal, hovered },
                           Case { juce::Button::buttonOver, hovered, normal },
                           Case { juce::Button::buttonDown, RefreshButton::lightenedForHover (down), normal } })
    {
        button.setState (c.state);
        const auto image = paintComponent (button, 2.0f);
        const auto all = image.getBounds();
        // The corner lies outside the glyph and keeps the background colour in all three states.
        EXPECT_EQ (ferrin::testing::pixelAt (image, 0, 0), juce::Colour (0xff1e1e1e));
        EXPECT_GT (countPixels (image, all, c.drawn), 0) << (int) c.state;
        EXPECT_EQ (countPixels (image, all, c.absent), 0) << (int) c.state;
    }
}

TEST (TableSmallLabelFactory, ABlankFileCellWhoseEditorTakesClicks)
{
    const auto label = makeTableSmallLabel();
    EXPECT_TRUE (label->getText().isEmpty());
    EXPECT_EQ (label->hue, 9);
    EXPECT_EQ (label->row, -1);
    EXPECT_FALSE (label->showFolderIcon);
    // Both start as the opposite of what is expected, so the checks pass only if the call wrote
    // them. The label lets clicks through to what lies beneath it, while a child such as its
    // editor still receives them.
    bool self = true, children = false;
    label->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}
} // namespace
