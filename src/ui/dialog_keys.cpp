/*
 * Turns a plain space key press into a click on the dialog's focused button, and leaves other keys
 * unused.
 */
#include "ui/dialog_keys.h"

#include "base/thread_checks.h"

bool pressFocusedButtonOnSpace (juce::Component& dialog, const juce::KeyPress& key)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! key.isKeyCode (juce::KeyPress::spaceKey) || key.getModifiers().isAnyModifierKeyDown())
        return false;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* button = dialog.isParentOf (focused) ? dynamic_cast<juce::Button*> (focused) : nullptr;
    if (button == nullptr || ! button->isEnabled())
        return false;
    // The click is posted and runs later, so a handler that closes the dialog does not delete it
    // during this key press.
    button->triggerClick();
    return true;
}
