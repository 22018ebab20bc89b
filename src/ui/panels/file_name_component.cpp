#include "ui/panels/file_name_component.h"

#include "ui/dialog_keys.h"

FileNameComponent::FileNameComponent (const juce::String& initialName, const juce::String& promptText)
{
    prompt.setText (promptText, juce::dontSendNotification);
    editor.setTextToShowWhenEmpty ("Enter name here", juce::Colours::white);
    editor.setText (initialName, true);
    // Return and Escape reach the listener below and the dialog.
    editor.setEscapeAndReturnKeysConsumed (false);

    confirm.addListener (this);
    cancel.addListener (this);
    editor.addListener (this);

    addAndMakeVisible (prompt);
    addAndMakeVisible (editor);
    addAndMakeVisible (confirm);
    addAndMakeVisible (cancel);
    addAndMakeVisible (focusRing);
    setSize (400, 100);
}

FileNameComponent::~FileNameComponent()
{
    editor.removeListener (this);
    cancel.removeListener (this);
    confirm.removeListener (this);
}

void FileNameComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff333333));

    // The name is ready to be overwritten when the dialog first shows. Only then: after the user
    // has moved on (Tab to a button), a repaint must not select the name again, or the next key
    // would replace what they typed.
    // A Tab to a button made before that first paint (a slow machine's late paint) is the user moving
    // on too: the focus stays where they put it.
    if (! editorFocusedOnce && isShowing())
    {
        if (! hasKeyboardFocus (true))
            editor.grabKeyboardFocus();
        // Focused here, or by the window as it gained the focus (it hands it to the editor first).
        if (editor.hasKeyboardFocus (false))
            editor.selectAll();

        // The window may not take the focus yet; the next paint tries again.
        editorFocusedOnce = hasKeyboardFocus (true);
    }
}

void FileNameComponent::parentHierarchyChanged()
{
    // The dialog's window takes no focus of its own while it holds this, as the framework's alert
    // windows with controls do. The window manager's focus event can arrive after the user's Tab
    // (on a loaded machine); a window that wanted the focus took it then from the control tabbed
    // to, and the next key went nowhere. One that does not leaves it, or hands it to the editor.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setWantsKeyboardFocus (false);
}

void FileNameComponent::resized()
{
    auto area = juce::Rectangle<int> (12, 4, juce::jmax (getWidth() - 24, 0), juce::jmax (getHeight() - 8, 0));

    prompt.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 32)));
    editor.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 28)));
    area.removeFromTop (juce::jmin (area.getHeight(), 2));

    auto row = area.reduced (0, 2);
    confirm.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 75)).reduced (2, 0));
    cancel.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 64)).reduced (2, 0));
}

void FileNameComponent::buttonClicked (juce::Button* button)
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (button == &cancel ? -1 : 1);
}

void FileNameComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    confirm.triggerClick();
}

bool FileNameComponent::keyPressed (const juce::KeyPress& key)
{
    return pressFocusedButtonOnSpace (*this, key);
}

void FileNameComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    cancel.triggerClick();
}
