#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrin::testing
{
// Closes the next dialog that opens in a window of its own as a user would, with a key sent through
// its window (Escape by default), from within the dialog's modal loop, and tells which dialog it
// was and what held the focus while it was open. Message thread; needs a display.
class DialogCloser : private juce::Timer
{
public:
    explicit DialogCloser (juce::KeyPress key = juce::KeyPress (juce::KeyPress::escapeKey));
    ~DialogCloser() override;

    // The name of the dialog's window (an alert's or a dialog's title); empty until one closed.
    juce::String closedDialog() const { return closed; }
    // Whether the dialog's window held the keyboard focus while open.
    bool dialogHadFocus() const { return hadFocus; }

private:
    void timerCallback() override;

    juce::KeyPress key;
    juce::String closed;
    bool hadFocus = false;
    int attempts = 0;
};
} // namespace ferrin::testing
