#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text-only button drawn like a link: its text at the top left with a line along the bottom
// edge, in the button's textColourOffId colour (its owner sets it), lighter under the mouse and
// darker while pressed. It uses the graphics context's current font.
class RawTextButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RawTextButton)
};
