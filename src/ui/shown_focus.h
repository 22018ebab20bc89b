#pragma once

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

// The keyboard focus goes only to what the user can see. The framework's traversers test a
// control's own visibility and nothing else: a panel sized to nothing, or placed outside its
// window, stays a Tab stop and its keys act unseen (Return on an invisible "+" made folders on the
// device). Every window and dialog of the program traverses with ShownFocusTraverser, and a part
// that is not shown is setVisible (false) besides. Message thread only.
namespace ShownFocus
{
// Showing, of non-zero size, and with some part inside each of its parents up to its window.
bool isShown (const juce::Component& component);
} // namespace ShownFocus

// The framework's keyboard traversal, less every control that is not shown. Its default control is
// the first one shown that the page marked as its place to start (FirstFocus), else the first
// shown one.
class ShownFocusTraverser : public juce::ComponentTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component* parent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

private:
    juce::KeyboardFocusTraverser framework;
};

// A window's content, or any panel that keeps the keyboard within itself (a dialog), traverses
// with ShownFocusTraverser. Derive from it in place of juce::Component.
class ShownFocusScope : public juce::Component
{
public:
    explicit ShownFocusScope (const juce::String& name = {});
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
};
