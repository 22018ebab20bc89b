#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's ordinary text label: "Grotesk Text 55" at the look-and-feel's base height, no
// border, never squeezed, drawn by LookAndFeelNorvane::drawSmallLabelText in its own two colours
// (at half alpha when disabled). Under another look-and-feel it paints nothing. Editing,
// listeners and focus are the framework label's.
class SmallLabel : public juce::Label
{
public:
    enum ColourIds
    {
        textColourId = 0x200110e,
        backgroundColourId = 0x200111f
    };

    // The font's height is the base height of the look-and-feel the label has now.
    explicit SmallLabel (const juce::String& text = {});

    void paint (juce::Graphics&) override;

    // The text as drawn; the label's own text unless a kind of label shows it otherwise.
    virtual juce::String textToDraw() const { return getText(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallLabel)
};
