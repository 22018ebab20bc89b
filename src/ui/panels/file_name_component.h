#pragma once

#include "ui/widgets/keyboard_focus_ring.h"
#include "ui/widgets/small_label.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Asks for a file or folder name, as the content of a modal juce::DialogWindow: "Confirm" (or
// Return) ends the dialog with 1, "Cancel" (or Escape) with -1; after 1 the owner reads the name
// from getEditor(). An empty name is the owner's to refuse. 400 x 100 unless the owner resizes it.
class FileNameComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener
{
public:
    FileNameComponent (const juce::String& initialName, const juce::String& prompt);
    ~FileNameComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    // Space presses the focused button, as Return does.
    bool keyPressed (const juce::KeyPress&) override;

    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    SmallLabel& getPrompt() noexcept { return prompt; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::TextButton& getConfirmButton() noexcept { return confirm; }
    juce::TextButton& getCancelButton() noexcept { return cancel; }

private:
    SmallLabel prompt;
    juce::TextEditor editor;
    juce::TextButton confirm { "Confirm", "Confirm" }, cancel { "Cancel", "Cancel" };

    // Set once the editor has had the keyboard focus that the first paint on screen gives it.
    bool editorFocusedOnce = false;
    // The dialog is a window of its own, out of reach of the main window's ring.
    KeyboardFocusRing focusRing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileNameComponent)
};
