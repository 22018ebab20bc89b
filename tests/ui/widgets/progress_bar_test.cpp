/*
 * Checks how a progress bar stores a reported value, words it as a percentage, paints it and
 * limits its repaints. A report clamps and stores the value; text and fill follow from the stored
 * value, and both change their look at 99.9 %. Repainting is left to the timer callback, so
 * several reports before a tick cost one repaint.
 */
#include "testing/message_pump.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "testing/ui/repaint_counter.h"
#include "ui/widgets/progress_bar.h"

#include <type_traits>

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::recordPainting;

// If the plain name meant the framework's class, the tests below would measure the wrong bar.
static_assert (! std::is_same_v<ProgressBar, juce::ProgressBar>, "the program's bar is its own");

class ProgressBarTest : public LookAndFeelTest
{
protected:
    // The odd width makes half of it 50.5, so the rounding of the fill shows.
    ProgressBarTest() { bar.setSize (101, 20); }

    ProgressBar bar;
};

TEST_F (ProgressBarTest, ProgressIsClampedAndShownAsARoundedPercentage)
{
    struct Case
    {
        double value, stored;
        const char* text;
    };

    // 0.125 rules out rounding halves up and 0.135 rules out rounding them down. 99.5 and 99.85
    // would both round to 100 but are held at 99.
    const Case cases[] = {
        { -0.5, 0.0, "0 %" },
        { 0.426, 0.426, "43 %" },
        { 0.9985, 0.9985, "99 %" }, // 100 only with the finished look
        { 0.995, 0.995, "99 %" },
        { 0.999, 0.999, "100 %" },
        { 1.5, 1.0, "100 %" },
        { 0.125, 0.125, "12 %" }, // 12.5 rounds to the even 12
        { 0.135, 0.135, "14 %" },
    };

    // Has to be read before the loop, since the first report replaces this text with a percentage.
    EXPECT_EQ (bar.getText(), "0.0") << "before the first report";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        bar.setProgress (c.value);
        EXPECT_EQ (bar.getProgress(), c.stored);
        EXPECT_EQ (bar.getText(), c.text);
    }
}

TEST_F (ProgressBarTest, Painting)
{
    // The value is clamped to 0, and at 0 not even a background is painted.
    bar.setProgress (-0.5);
    EXPECT_TRUE (recordPainting (bar)->operations().empty()) << "nothing at exactly 0";

    bar.setProgress (0.5);
    auto recording = recordPainting (bar);
    auto fills = recording->fills();
    ASSERT_FALSE (fills.empty());
    EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (0, 0, 51, 20)) << "101 - truncate (50.5)";
    EXPECT_EQ (fills[0].colour, juce::Colour (0xff646464));
    ASSERT_TRUE (recording->findTextRun ("50 %").has_value());
    EXPECT_EQ (recording->findTextRun ("50 %")->colour, juce::Colour (0xfff0f0f0));

    // The finished look starts at 99.9 %, not where the text would round to 100.
    struct Case
    {
        double value;
        juce::Colour fill;
        float fillWidth;
        const char* text;
    };

    // The unfilled part is truncated, so the fill is full before the end is reached: at 0.99 it is
    // 101 * 0.01 = 1.01, cut to 1, which leaves 100; at 0.995 it is 0.505, cut to 0, which leaves
    // 101.
    const Case cases[] = {
        { 0.99, juce::Colour (0xff646464), 100.0f, "99 %" },
        { 0.995, juce::Colour (0xff646464), 101.0f, "99 %" },
        { 0.9985, juce::Colour (0xff646464), 101.0f, "99 %" },
        { 0.999, juce::Colour (0xff287828), 101.0f, "100 %" },
        { 1.0, juce::Colour (0xff287828), 101.0f, "100 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        bar.setProgress (c.value);
        recording = recordPainting (bar);
        fills = recording->fills();
        ASSERT_FALSE (fills.empty());
        EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (0, 0, c.fillWidth, 20));
        EXPECT_EQ (fills[0].colour, c.fill);
        EXPECT_TRUE (recording->findTextRun (c.text).has_value());
    }
}

using ferrin::testing::RepaintCounter;

TEST_F (ProgressBarTest, ReportsWithinOneTickGiveOneRepaint)
{
    auto* counter = &RepaintCounter::installOn (bar);
    bar.setVisible (true);
    // Uses up whatever the set-up left pending, so that counting starts from a bar with nothing to
    // report.
    bar.timerCallback();
    counter->count = 0;

    bar.setProgress (0.1);
    bar.setProgress (0.2);
    bar.setProgress (0.3);
    EXPECT_EQ (counter->count, 0) << "a report only marks the bar";

    bar.timerCallback();
    EXPECT_EQ (counter->count, 1);
    bar.timerCallback();
    EXPECT_EQ (counter->count, 1) << "nothing new, no repaint";

    bar.setProgress (0.4);
    // JUCE timers fire from the message loop, so the ticks above had to be called by hand. Here
    // the loop runs and the second repaint must come from the timer itself.
    EXPECT_TRUE (ferrin::testing::pumpUntil ([&] { return counter->count == 2; })) << "the bar's own timer";
}
} // namespace
