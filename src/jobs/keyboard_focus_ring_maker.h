#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

// Implemented by a look-and-feel that shows where the keyboard is: it makes the ring that a window
// of its own (the import dialog) lays over its content, out of reach of the main window's ring.
// The widgets that draw rings sit above the jobs, which find the maker through getLookAndFeel().
class KeyboardFocusRingMaker
{
public:
    virtual ~KeyboardFocusRingMaker() = default;
    // A component that, added to a parent, fills it and draws the ring around the focused control.
    virtual std::unique_ptr<juce::Component> createKeyboardFocusRing() = 0;
};
