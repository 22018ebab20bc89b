#pragma once

#include "ui/widgets/has_hue.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The program's standard push button with a text, tinted by its hue and drawn by the
// look-and-feel's ActionButton::LookAndFeelMethods; under a look-and-feel without them only its
// dark background shows. A right-button click reaches no listener (the press still shows).
class ActionButton : public juce::TextButton,
                     public HasHue
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2002030,   // up
        backgroundOnColourId = 0x2002031, // down or toggled
        outlineOnColourId = 0x2002041,    // toggled; an untoggled outline comes from the hue
        textColourId = 0x2002050,         // up
        textOnColourId = 0x200205b        // down or toggled; setHue sets it to the hue's bright colour
    };

    // The drawing interface a look-and-feel implements to draw action buttons.
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual void drawActionButton (juce::Graphics&, ActionButton&, bool highlighted, bool down) = 0;
    };

    // The name is also the button's text.
    explicit ActionButton (const juce::String& name, const juce::String& tooltip = {});

    void setHue (int newHue) override;

    juce::Justification textJustification = juce::Justification::centred;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void internalClickCallback (const juce::ModifierKeys&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActionButton)
};
