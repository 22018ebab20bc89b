#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the keyboard focus where a click put it while the window was getting the focus back. When a
// window loses the focus (a pop-up menu closes and the window manager passes the focus round), the
// framework remembers the control that had it, and hands it back to that control once the window has
// the focus again: also when the user has clicked another one meanwhile. After choosing a data
// source from the selector's menu, the first click on a slot table so ended with the focus on the
// selector, and Delete acted there. The keeper gives such a returned focus to what the click chose;
// a key pressed in between leaves the focus alone. Message thread only.
class ClickFocusKeeper : private juce::MouseListener,
                         private juce::KeyListener,
                         private juce::FocusChangeListener
{
public:
    explicit ClickFocusKeeper (juce::Component& window);
    ~ClickFocusKeeper() override;

    // Call from the window's focusGained, focusLost and focusOfChildComponentChanged: the framework
    // tells there at once when the window loses the focus.
    void focusChanged();

private:
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    // Told of the framework's return of the focus, which calls none of the window's own callbacks.
    void globalFocusChanged (juce::Component* focusedNow) override;

    bool isInWindow (const juce::Component* c) const;
    void listenForKeysOn (juce::Component* control);

    juce::Component& window;
    juce::Component::SafePointer<juce::Component> focused, heldBeforeLoss, clicked;
    bool focusLost = false;
};
