/*
 * Builds a JUCE alert window with a focus ring as a child, and offers keys to the focused button
 * before the alert window's own handling.
 */
#include "ui/focus_ring_alert_window.h"

#include "base/thread_checks.h"
#include "ui/dialog_keys.h"

FocusRingAlertWindow::FocusRingAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType iconType,
                                            juce::Component* componentToCentreAround)
    : juce::AlertWindow (title, message, iconType, componentToCentreAround)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    addAndMakeVisible (focusRing);
}

bool FocusRingAlertWindow::keyPressed (const juce::KeyPress& key)
{
    // A key the helper takes never reaches juce::AlertWindow.
    return pressFocusedButtonOnSpace (*this, key) || juce::AlertWindow::keyPressed (key);
}
