#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace ferrin::testing
{
// A borderless window on the desktop holding components at the bounds they already have, for
// tests that need what only a shown window gives: keyboard focus, popups. Needs a display.
class DesktopWindow : public juce::Component
{
public:
    DesktopWindow (std::initializer_list<juce::Component*> children, int width, int height);
    ~DesktopWindow() override;
};

// Gives the component the keyboard focus and waits until it has it.
bool giveFocus (juce::Component& component);
} // namespace ferrin::testing
