#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/keyboard_focus_ring.h"

// An alert window that shows where the keyboard is, as the main window does: a dialog is a window of
// its own, out of reach of the main window's ring, so without a ring of its own a keyboard user
// could not tell which of its buttons Tab had reached. Message thread.
class FocusRingAlertWindow : public juce::AlertWindow
{
public:
    FocusRingAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType iconType,
                          juce::Component* componentToCentreAround = nullptr);

    // Space presses the focused button, as Return does.
    bool keyPressed (const juce::KeyPress&) override;

private:
    KeyboardFocusRing focusRing;
};
