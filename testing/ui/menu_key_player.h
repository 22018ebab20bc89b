#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ferrin::testing
{
// Plays keys into the next pop-up menu that opens, as a user would press them, one per turn of the
// menu's modal loop, sent through the menu window's own peer; and tells where the menu showed.
// Message thread; needs a display.
class MenuKeyPlayer : private juce::Timer
{
public:
    explicit MenuKeyPlayer (std::vector<juce::KeyPress> keys);
    ~MenuKeyPlayer() override;

    // Whether a menu opened, and its window's place on the screen when it did.
    bool menuOpened() const { return opened; }
    juce::Rectangle<int> menuScreenBounds() const { return bounds; }

private:
    void timerCallback() override;

    std::vector<juce::KeyPress> keys;
    size_t sent = 0;
    bool opened = false;
    juce::Rectangle<int> bounds;
};
} // namespace ferrin::testing
