/*
 * Turns a mouse drag into a new position for one item of the layout: mouseDown records where the
 * item is, mouseDrag sets the target from there, and hasBeenMoved lets the parent apply it.
 */
#include "ui/widgets/column_separator_bar.h"

ColumnSeparatorBar::ColumnSeparatorBar (juce::StretchableLayoutManager* layoutToUse, int index, bool isVertical)
    : layout (layoutToUse), itemIndex (index), vertical (isVertical)
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

int ColumnSeparatorBar::currentPosition() const
{
    return layout->getItemCurrentPosition (itemIndex);
}

void ColumnSeparatorBar::mouseDown (const juce::MouseEvent&)
{
    mouseDownPosition = currentPosition();
}

void ColumnSeparatorBar::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = vertical ? e.position.x - e.mouseDownPosition.x : e.position.y - e.mouseDownPosition.y;
    // Measured from the press, not from the previous drag event, so rounding never adds up: 200
    // with an offset of 12.6 gives 213.
    const auto desired = mouseDownPosition + juce::roundToInt (offset);

    if (currentPosition() != desired)
    {
        layout->setItemPosition (itemIndex, desired);
        hasBeenMoved();
    }
}

void ColumnSeparatorBar::hasBeenMoved()
{
    if (auto* parent = getParentComponent())
        parent->resized();
}
