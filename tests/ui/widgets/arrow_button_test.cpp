/*
 * Checks the arrow button in two ways: the line segments that arrowLines computes for a given
 * size, and what painting the button records. The button measures 20 by 30 throughout, so the
 * expected geometry can be worked out by hand. The last test turns one button through the
 * remaining directions and looks only at the computed lines.
 */
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/widgets/arrow_button.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::recordPainting;

using ArrowButtonDrawing = LookAndFeelTest;

TEST_F (ArrowButtonDrawing, ALeftArrowIsTwoLinesFromItsTip)
{
    ArrowButton arrow ("Arrow");
    arrow.setSize (20, 30);

    const auto lines = arrow.arrowLines (20, 30);
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0], juce::Line<float> (7.0f, 15.0f, 13.0f, 10.0f));
    EXPECT_EQ (lines[1], juce::Line<float> (7.0f, 15.0f, 13.0f, 20.0f));

    const auto fills = recordPainting (arrow)->fills();
    ASSERT_EQ (fills.size(), 2u);
    for (const auto& fill : fills)
    {
        EXPECT_EQ (fill.colour, juce::Colour (0xfff0f0f0));
        // The two lines span x 7 to 13 and y 10 to 20. This box is one pixel larger on every side,
        // which leaves room for the stroke's thickness.
        EXPECT_TRUE (juce::Rectangle<float> (6.0f, 9.0f, 8.0f, 12.0f).contains (fill.bounds)) << fill.bounds.toString();
    }
}

TEST_F (ArrowButtonDrawing, AnUnknownDirectionDrawsNothing)
{
    ArrowButton arrow ("Arrow", 3);
    arrow.setSize (20, 30);
    EXPECT_TRUE (arrow.arrowLines (20, 30).empty());
    EXPECT_TRUE (recordPainting (arrow)->operations().empty());
}

TEST_F (ArrowButtonDrawing, EveryDirectionCentresTheArrowOnItsBox)
{
    ArrowButton arrow ("Arrow");

    for (const auto direction : { ArrowButton::pointsUp, ArrowButton::pointsDown, ArrowButton::pointsRight })
    {
        arrow.direction = direction;
        const auto lines = arrow.arrowLines (20, 30);
        ASSERT_EQ (lines.size(), 2u);
        // The two-point constructor sorts the corners, so the box is valid whichever way a line
        // runs.
        juce::Rectangle<float> box (lines[0].getStart(), lines[0].getEnd());
        box = box.getUnion ({ lines[1].getStart(), lines[1].getEnd() });
        EXPECT_EQ (box.getCentre(), juce::Point<float> (10.0f, 15.0f)) << direction;
    }
}
} // namespace
