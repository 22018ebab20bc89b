#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gives the keyboard focus back to the control that held it when this was made, once this goes. A
// dialog takes the focus into a window of its own, and when it closes the framework returns it only
// to what had it within that dialog's modal loop (the dialog itself): without this, the table the
// user pressed Delete in held no focus afterwards, and Delete and Tab did nothing. Message thread.
class ScopedFocusReturn
{
public:
    ScopedFocusReturn();
    ~ScopedFocusReturn();
    ScopedFocusReturn (const ScopedFocusReturn&) = delete;
    ScopedFocusReturn& operator= (const ScopedFocusReturn&) = delete;

    // Returns the focus now, unless the control holds it already or another dialog is in front.
    // A control that has gone out of view leaves it to its window (when given, and while the focus
    // is nowhere), which hands it to the first control of the page in view.
    static void giveBack (juce::Component* control, juce::Component* window = nullptr);

private:
    juce::Component::SafePointer<juce::Component> previous, previousWindow;
};

// A text editor inside `owner` (a table's rename editor) that Return or Escape closes still holds the
// focus as it goes, and the framework hands it to nobody: the owner takes it back, so that the keys
// go on working there. An editor closed by a click elsewhere leaves the focus where the click put it.
// Call it while the editor is being hidden. Message thread.
void takeFocusBackFromClosingEditor (juce::Component& owner, juce::TextEditor& closing);
