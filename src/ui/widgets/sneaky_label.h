#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An editable value field inside another widget: single clicks and drags go to the parent (with
// coordinates still relative to the label), so only a double click can start editing. Its
// editor has no popup menu, and starting an edit is not announced to the label's listeners.
// Drawn on a transparent background; paints nothing unless the look-and-feel is LookAndFeelNorvane.
class SneakyLabel : public juce::Label
{
public:
    enum ColourIds
    {
        textColourId = 0x200110d
    };

    using juce::Label::Label;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

protected:
    // Keeps the font and colours the owner set.
    void lookAndFeelChanged() override {}
    void editorShown (juce::TextEditor*) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SneakyLabel)
};
