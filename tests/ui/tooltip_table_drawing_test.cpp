// Tooltips, the level meter and table headers under LookAndFeelNorvane.
#include "testing/message_pump.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/typeface_names.h"

namespace
{
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;

class TooltipDrawing : public LookAndFeelTest
{
};

// Away from the edges the tip starts at the mouse's x and 24 below its y: (100, 100) gives (100,
// 124).
TEST_F (TooltipDrawing, BoundsStartBelowTheMouseAndArePushedInsideTheParent)
{
    const juce::Rectangle<int> screen (0, 0, 1600, 1000);

    const auto free = lookAndFeel().getTooltipBounds ("Copy to the device", { 100, 100 }, screen);
    EXPECT_EQ (free.getPosition(), juce::Point<int> (100, 124));

    // At the bottom edge the constraint pushes it up; it is never placed above the mouse.
    const auto bottom = lookAndFeel().getTooltipBounds ("Copy to the device", { 100, 995 }, screen);
    // The position is taken out of the comparison: being pushed may move the tip but not resize
    // it.
    EXPECT_EQ (bottom.withZeroOrigin(), free.withZeroOrigin());
    // Unconstrained it would start at 995 + 24 = 1019, below the screen; instead its bottom edge
    // lands on 1000.
    EXPECT_EQ (bottom.getPosition(), juce::Point<int> (100, 1000 - free.getHeight()));

    const auto right = lookAndFeel().getTooltipBounds ("Copy to the device", { 1599, 100 }, screen);
    // Only x gives way at the right edge; y keeps its offset of 24.
    EXPECT_EQ (right.getRight(), 1600);
    EXPECT_EQ (right.getY(), 124);
}

TEST_F (TooltipDrawing, LongTextsWrapIntoBalancedLines)
{
    const juce::String longText = juce::String::repeatedString ("Sends every selected sample to the first free slot of the device ", 3);
    const auto font = juce::Font().withPointHeight (lookAndFeel().baseFontHeight);
    // A precondition of the test: a text that fits into 400 pixels would not have to wrap, and the
    // checks below would say nothing.
    ASSERT_GT (font.getStringWidthFloat (longText), 400.0f);

    const auto bounds = lookAndFeel().getTooltipBounds (longText, { 0, 0 }, { 0, 0, 1600, 1000 });
    // Lines may be at most 400 wide, and the box adds 14 to the text's width.
    EXPECT_LE (bounds.getWidth(), 400 + 14);
    EXPECT_GE (bounds.getHeight(), (int) (2 * font.getHeight()));

    // Balanced: the lines share the text, rather than filling 400 pixels and leaving a short rest.
    juce::AttributedString attributed;
    attributed.append (longText, font);
    // The comparison layout breaks lines only when 400 pixels are full. The tip has to be narrower
    // than this layout with the same 14 added.
    juce::TextLayout greedy;
    greedy.createLayout (attributed, 400.0f);
    EXPECT_GT (greedy.getWidth() + 14.0f, (float) bounds.getWidth());
}

// The tooltip is drawn without a window: fill 0 is the background, fills 1 to 4 are the sides of
// the outline, and the text is looked up on its own.
TEST_F (TooltipDrawing, SquareBoxWithOutlineAndText)
{
    RecordingGraphicsContext context ({ 0, 0, 120, 24 });
    juce::Graphics g (context);
    lookAndFeel().drawTooltip (g, "Refresh", 120, 24);

    const auto fills = context.fills();
    ASSERT_GE (fills.size(), 5u);
    EXPECT_EQ (fills[0].kind, Kind::fillRect);
    EXPECT_EQ (fills[0].bounds, juce::Rectangle<float> (0, 0, 120, 24));
    EXPECT_EQ (fills[0].colour, lookAndFeel().findColour (juce::TooltipWindow::backgroundColourId));

    // The sides are joined because their order does not matter. The outline is inset by half a
    // pixel all round, so it measures 120 - 1 by 24 - 1.
    auto outline = fills[1].bounds;
    for (size_t i = 2; i < 5; ++i)
        outline = outline.getUnion (fills[i].bounds);
    EXPECT_EQ (outline, juce::Rectangle<float> (0.5f, 0.5f, 119.0f, 23.0f));
    EXPECT_EQ (fills[1].colour, lookAndFeel().findColour (juce::TooltipWindow::outlineColourId));

    const auto text = context.findTextRun ("Refresh");
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (text->colour, lookAndFeel().findColour (juce::TooltipWindow::textColourId));
    // Centred means half of 120; the tolerance allows for the glyphs' own spacing.
    EXPECT_NEAR (text->bounds.getCentreX(), 60.0f, 2.0f);
}

TEST_F (TooltipDrawing, ShownTooltipTakesTheLookAndFeelsBounds)
{
    // Without a parent component the tip becomes a window on the desktop, so its bounds are
    // compared in screen coordinates.
    juce::TooltipWindow tooltip (nullptr, 0);
    tooltip.displayTip ({ 300, 300 }, "Delete the selected files");
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return tooltip.isShowing(); }));

    // The rectangle is the display area the tip is expected to be constrained to. A mouse at (300,
    // 300) is far from its edges, so nothing pushes the tip.
    const auto expected = lookAndFeel().getTooltipBounds ("Delete the selected files", { 300, 300 }, { 0, 0, 1600, 1000 });
    EXPECT_EQ (tooltip.getScreenBounds(), expected);

    tooltip.hideTip();
}

TEST_F (TooltipDrawing, LevelMeterLightsSevenBlocks)
{
    // Draws one level and returns the blocks alone, from the lowest to the seventh.
    const auto blocksAt = [&] (float level) {
        RecordingGraphicsContext context ({ 0, 0, 200, 20 });
        juce::Graphics g (context);
        lookAndFeel().drawLevelMeter (g, 200, 20, level);
        auto fills = context.fills();
        fills.erase (fills.begin()); // the background
        return fills;
    };

    const auto lit = lookAndFeel().findColour (juce::Slider::thumbColourId);

    // At full level the first six blocks have the thumb colour, and the last one is red.
    const auto full = blocksAt (1.0f);
    ASSERT_EQ (full.size(), 7u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (full[i].colour, lit);
    EXPECT_EQ (full[6].colour, juce::Colour (0xffff0000));

    // 0.07 of seven blocks is 0.49, less than one, so none is lit. The seventh is then the faint
    // thumb colour too; red belongs to its lit state only.
    const auto quiet = blocksAt (0.07f);
    ASSERT_EQ (quiet.size(), 7u);
    for (const auto& block : quiet)
        EXPECT_EQ (block.colour, lit.withAlpha (0.5f));
}

class TableHeaderDrawing : public LookAndFeelTest
{
protected:
    juce::TableHeaderComponent header;
};

// The visible columns take up 0 to 100, 100 to 101 and an empty stretch at 101. The hidden one
// gets no separator and does not shift those after it.
TEST_F (TableHeaderDrawing, SeparatorsAtTheRightEndOfEachVisibleColumn)
{
    // The minimum width of 0 is what allows the columns below to be 1 and 0 wide.
    header.addColumn ("Name", 1, 100, 0);
    header.addColumn ("Hidden", 4, 50, 0, -1, juce::TableHeaderComponent::defaultFlags & ~juce::TableHeaderComponent::visible);
    header.addColumn ("Size", 2, 1, 0);
    header.addColumn ("Date", 3, 0, 0);
    header.setSize (300, 24);

    RecordingGraphicsContext context (header.getLocalBounds());
    juce::Graphics g (context);
    lookAndFeel().drawTableHeaderBackground (g, header);

    std::vector<juce::Rectangle<float>> separators;

    for (const auto& fill : context.fills())
    {
        EXPECT_EQ (fill.colour, header.findColour (juce::TableHeaderComponent::outlineColourId));

        // The column of width 0 may still record an empty fill, which puts nothing on screen and
        // is left out.
        if (! fill.bounds.isEmpty())
            separators.push_back (fill.bounds);
    }

    // From the last visible column to the first; the column 0 wide draws nothing.
    ASSERT_EQ (separators.size(), 2u);
    // A separator is 2 wide at the column's right end, 98 to 100 for "Name", but no wider than its
    // column, so "Size" gets 1. Its height leaves 4 free above and below: 24 - 8 = 16.
    EXPECT_EQ (separators[0], juce::Rectangle<float> (100, 4, 1, 16));
    EXPECT_EQ (separators[1], juce::Rectangle<float> (98, 4, 2, 16));
}

// Traced for a height of 24: the strip is half the height, 12 wide, and ends 4 before the right
// edge, so it covers 84 to 96. Less 2 on each side the arrow has 86 to 94, is 8 wide and 0.8 * 8 =
// 6.4 high, and centred it starts at 12 - 3.2 = 8.8. For a height of 10 the strip is 5 wide and
// leaves the arrow 1.
TEST_F (TableHeaderDrawing, SortArrowSitsInAStripAtTheRight)
{
    struct Case
    {
        const char* name;
        int flags, height;
        juce::Rectangle<float> arrow;
    };

    // Proportions kept: the triangle is 1 wide and 0.8 high, centred in the strip less 2 each side.
    const Case cases[] {
        { "forwards, 10 high", juce::TableHeaderComponent::sortedForwards, 10, { 93.0f, 4.6f, 1.0f, 0.8f } },
        { "backwards, 24 high", juce::TableHeaderComponent::sortedBackwards, 24, { 86.0f, 8.8f, 8.0f, 6.4f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingGraphicsContext context ({ 0, 0, 100, c.height });
        juce::Graphics g (context);
        lookAndFeel().drawTableHeaderColumn (g, header, "Name", 1, 100, c.height, true, true, c.flags);

        // The arrow is the only path a column title draws, so one path means one arrow.
        const auto paths = context.operationsOfKind (Kind::fillPath);
        ASSERT_EQ (paths.size(), 1u);
        EXPECT_EQ (paths[0].colour, juce::Colour (0x99000000));
        EXPECT_NEAR (paths[0].bounds.getX(), c.arrow.getX(), 0.01f);
        EXPECT_NEAR (paths[0].bounds.getY(), c.arrow.getY(), 0.01f);
        EXPECT_NEAR (paths[0].bounds.getWidth(), c.arrow.getWidth(), 0.01f);
        EXPECT_NEAR (paths[0].bounds.getHeight(), c.arrow.getHeight(), 0.01f);
    }
}

// The title keeps its grey although the header has a text colour of its own, here red to make the
// difference plain.
TEST_F (TableHeaderDrawing, TitleColourIsFixed)
{
    header.setColour (juce::TableHeaderComponent::textColourId, juce::Colours::red);

    RecordingGraphicsContext context ({ 0, 0, 100, 24 });
    juce::Graphics g (context);
    lookAndFeel().drawTableHeaderColumn (g, header, "Name", 1, 100, 24, true, true, 0);

    // The flags are 0, so the column is not sorted and has no arrow.
    EXPECT_TRUE (context.operationsOfKind (Kind::fillPath).empty());
    EXPECT_TRUE (context.operationsOfKind (Kind::fillRect).empty()); // no highlight under the mouse
    const auto title = context.findTextRun ("Name");
    ASSERT_TRUE (title.has_value());
    EXPECT_EQ (title->colour, juce::Colour (0xff656565));
    EXPECT_EQ (title->font.getTypefaceName(), TypefaceNames::text75);
    EXPECT_NEAR (title->bounds.getX(), 4.0f, 0.5f);
}

// The tests above call the drawing methods directly; this one paints a real header, so the sort
// flag has to arrive by way of the header itself.
TEST_F (TableHeaderDrawing, HeaderWithASortedColumnPaintsThroughTheLookAndFeel)
{
    header.addColumn ("Name", 1, 150, 0);
    header.addColumn ("Size", 2, 80, 0);
    header.setSortColumnId (1, true);
    header.setSize (230, 24);

    const auto recording = ferrin::testing::recordPainting (header);
    const auto paths = recording->operationsOfKind (Kind::fillPath);
    ASSERT_EQ (paths.size(), 1u);
    // The first column ends at 150, so the arrow sits in the sorted column and not at the end of
    // the whole header.
    EXPECT_LT (paths[0].bounds.getRight(), 150.0f);
    EXPECT_TRUE (recording->findTextRun ("Name").has_value());
    EXPECT_TRUE (recording->findTextRun ("Size").has_value());
}
} // namespace
