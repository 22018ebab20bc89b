#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

// Shows where the keyboard is: a ring, drawn by the look-and-feel, around the control inside this
// ring's parent that holds the keyboard focus (a button, toggle, combo box, table or text field),
// while the user works with the keys. A mouse press hides it until the next key press, so neither a
// click nor the focus the program moves after a click (to the page a click opened) draws a ring.
// It lies over its parent's whole area, always on top, and takes neither clicks nor the focus.
// Message thread only.
class KeyboardFocusRing : public juce::Component,
                          private juce::FocusChangeListener,
                          private juce::KeyListener
{
public:
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        // Draws the ring along the inside of the area: the shown part of the focused control, in the
        // ring's coordinates, grown by ringThickness on every side within the ring's parent.
        virtual void drawKeyboardFocusRing (juce::Graphics&, juce::Rectangle<int> area, juce::Component& focused) = 0;
    };

    static constexpr int ringThickness = 2;

    KeyboardFocusRing();
    ~KeyboardFocusRing() override;

    void paint (juce::Graphics&) override;
    void parentHierarchyChanged() override;
    void parentSizeChanged() override;

    // The area the ring is drawn around, in this component's coordinates; empty while none shows.
    juce::Rectangle<int> getRingArea() const { return ringArea; }

private:
    class FocusedWatcher;

    void globalFocusChanged (juce::Component* focusedNow) override;
    void mouseDown (const juce::MouseEvent&) override;
    // Keys reach the focused control's key listeners first: this ring listens there.
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    using juce::Component::keyPressed; // the ring's own keys stay the component's
    void follow (juce::Component* focusedNow);
    void update();
    juce::Rectangle<int> areaOf (juce::Component& control) const;

    juce::Component::SafePointer<juce::Component> focused;
    // Whether the user's last input was a mouse press (anywhere) rather than a key.
    bool lastInputWasPointer = false;
    std::unique_ptr<FocusedWatcher> watcher;
    juce::Rectangle<int> ringArea;
};
