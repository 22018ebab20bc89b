/*
 * Draws tooltips and table headers. A tooltip is laid out twice, once to size its window and once
 * to paint it, and both passes use the same helper and the same baseFontHeight; if they differed,
 * the text could wrap differently from the size that was reserved. A table header is painted in
 * two steps: the background method draws just the column separators, and the column method adds
 * each title and its sort arrow.
 */
#include "ui/look_and_feel_norvane.h"

#include "ui/typeface_names.h"

namespace
{
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour, float pointHeight)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, juce::Font().withPointHeight (pointHeight), colour);

    juce::TextLayout layout;
    // Lines wrap at 400 px and are balanced, so that a long tip does not end in one short word.
    // The huge height means that no text is cut off for lack of room.
    layout.createLayoutWithBalancedLineLengths (attributed, 400.0f, 10000000.0f);
    return layout;
}
} // namespace

juce::Rectangle<int> LookAndFeelNorvane::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    // The colour has no effect on the measured size, so any would do here.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black, baseFontHeight);
    // Adds 7 px at each side and 3 px above and below, since the text is drawn centred: a layout
    // 100.6 px wide gives a window of 114.
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // Always below the mouse: the constraint may push it up at the bottom edge, never flip it.
    return juce::Rectangle<int> (screenPos.x, screenPos.y + 24, w, h).constrainedWithin (parentArea);
}

void LookAndFeelNorvane::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width, h = (float) height;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f)), 1.0f);

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId), baseFontHeight)
        .draw (g, juce::Rectangle<float> (0.0f, 0.0f, w, h));
}

void LookAndFeelNorvane::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    g.setColour (header.findColour (juce::TableHeaderComponent::outlineColourId));

    // With true, this count and the index lookups below cover visible columns only, so hidden
    // columns take up no space in the sums.
    const auto numVisible = header.getNumColumns (true);
    const auto separatorHeight = juce::jmax (0, header.getHeight() - 8);

    // Only separators at the right end of each column: no background, no bottom line.
    for (int index = numVisible; --index >= 0;)
    {
        int x = 0;

        for (int before = 0; before < index; ++before)
            x += header.getColumnWidth (header.getColumnIdOfIndex (before, true));

        // With columns 100 and 80 px wide, the second has x 100 and its separator covers 178 to
        // 180, inside the column's own right edge. A column under 2 px wide gets a separator of
        // its own width.
        const auto columnWidth = juce::jmax (0, header.getColumnWidth (header.getColumnIdOfIndex (index, true)));
        const auto separatorWidth = juce::jmin (columnWidth, 2);
        g.fillRect (x + columnWidth - separatorWidth, 4, separatorWidth, separatorHeight);
    }
}

void LookAndFeelNorvane::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName,
                                                int, int width, int height, bool, bool, int columnFlags)
{
    // Leaves 4 px free on each side; a column of 8 px or less has no room for a title.
    juce::Rectangle<int> area (4, 0, juce::jmax (0, width - 8), juce::jmax (0, height));

    const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const auto backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;

    if (forwards || backwards)
    {
        // Taken off the title's area, so that a long title cannot run under the arrow. A header 20
        // px high gives a strip of 10 px and an arrow area of 6 by 16.
        const auto strip = area.removeFromRight (juce::jmin (area.getWidth(), height / 2));
        const juce::Rectangle<float> arrowArea ((float) strip.getX() + 2.0f, 2.0f, (float) juce::jmax (0, strip.getWidth() - 4),
                                                (float) juce::jmax (0, height - 4));

        juce::Path arrow;
        // The base lies at y 0 and the tip above or below it, so ascending order points up and
        // descending down. The unit size does not matter: the transform scales it to fit with its
        // proportions kept, here to 6 by 4.8.
        arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);

        g.setColour (juce::Colour (0x99000000));
        g.fillPath (arrow, arrow.getTransformToScaleToFit (arrowArea, true));
    }

    // The title colour is fixed: it does not follow the header's text colour.
    g.setColour (juce::Colour (0xff656565));
    g.setFont (fontAtBaseHeight (TypefaceNames::text75));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}
