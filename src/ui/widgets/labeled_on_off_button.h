#pragma once

#include "ui/widgets/has_hue.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A toggle with its label: the button text at the left and a small two-state switch at the right
// (or the text on top and a vertical switch under it). The switch takes the hue's colours when on.
// Clicking toggles; the right mouse button does nothing. Paints only under LookAndFeelNorvane.
class LabeledOnOffButton : public juce::Button,
                           public HasHue
{
public:
    enum ColourIds
    {
        labelColourId = 0x2306501,
        knobOffColourId = 0x2306502,
        trackOffColourId = 0x2306503,
        backgroundColourId = 0x2306506 // set on the button by its constructor
    };

    // The name is also the label text.
    explicit LabeledOnOffButton (const juce::String& name);

    // Where the track of the switch lies for a size; part of it may lie outside a small button.
    static juce::Rectangle<int> trackBounds (int width, int height, bool labelOnTop);

    bool labelOnTop = false;

    static constexpr int trackLength = 24;
    static constexpr int trackThickness = 9;
    static constexpr int knobLength = 12;

protected:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void colourChanged() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledOnOffButton)
};
