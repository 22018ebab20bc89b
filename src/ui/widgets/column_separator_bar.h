#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The invisible, draggable bar between two columns of a page: dragging it moves one item of the
// page's StretchableLayoutManager (not owned) and asks the page to lay itself out again. Only
// its left-right resize cursor shows where it is.
class ColumnSeparatorBar : public juce::Component
{
public:
    ColumnSeparatorBar (juce::StretchableLayoutManager* layout, int itemIndex, bool vertical);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    // Lays the parent out again after a move.
    virtual void hasBeenMoved();

private:
    int currentPosition() const;

    juce::StretchableLayoutManager* layout;
    int itemIndex;
    int mouseDownPosition = 0;
    bool vertical;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColumnSeparatorBar)
};
