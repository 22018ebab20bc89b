#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrin::testing
{
// A window on the desktop that is a drag-and-drop container, as the main window is, holding one
// component at its size: for tests of drags between components (needs a display).
class DragHostWindow : public juce::Component, public juce::DragAndDropContainer
{
public:
    explicit DragHostWindow (juce::Component& content);
    ~DragHostWindow() override;

    void resized() override;

private:
    juce::Component& content;
};

// Sends a key press to the component through its window's peer, as the window system would: the
// focused component and its parents get keyPressed in the framework's order. The component must be
// on a shown window (DragHostWindow, DesktopWindow, DesktopMouse). Returns whether a component
// consumed the key.
bool pressKey (juce::Component& component, const juce::KeyPress& key);
} // namespace ferrin::testing
