#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A button that draws a two-line arrow head, 6 by 12 pixels (12 by 6 up or down) before the arm
// length widens it, centred in the button.
class ArrowButton : public juce::Button
{
public:
    enum Direction
    {
        pointsUp = 1,
        pointsDown = 2,
        pointsLeft = 4,
        pointsRight = 8 // any other value draws nothing
    };

    explicit ArrowButton (const juce::String& name, int arrowDirection = pointsLeft);

    int direction;
    float lineThickness = 1.5f;
    float armLength = 5.0f; // half the width of an up or down arrow, half the height of a left or right one

    // The two lines of the arrow head for a size; none for an unknown direction.
    std::vector<juce::Line<float>> arrowLines (int width, int height) const;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrowButton)
};
