#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrin::testing
{
// Puts a component on the desktop as a window of its own (needs a display: run under Xvfb) and
// sends it mouse events through its window's peer, so that they take the framework's whole way:
// the mouse input source, click counting, button states and the modifiers of the event.
// Positions are relative to the component. Construct and destroy on the message thread.
class DesktopMouse
{
public:
    explicit DesktopMouse (juce::Component& component);
    ~DesktopMouse();

    DesktopMouse (const DesktopMouse&) = delete;
    DesktopMouse& operator= (const DesktopMouse&) = delete;

    // Moves with the buttons of the last press held until the release: a drag while pressed.
    void move (juce::Point<int> position);
    void press (juce::Point<int> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void release (juce::Point<int> position);

    // Press and release; consecutive clicks within the double-click time count as one double click.
    void click (juce::Point<int> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

    // One turn of the wheel by deltaY (positive: away from the user, which scrolls up).
    void wheel (juce::Point<int> position, float deltaY);

    // Ends a run of clicks, so that the next click counts as a single one.
    void waitOutDoubleClickTime();

private:
    void send (juce::Point<int> position, juce::ModifierKeys mods);

    juce::Component& target;
    juce::int64 time;
    juce::ModifierKeys held;
};
} // namespace ferrin::testing
