#include "ui/focus_ring_alert_window.h"

FocusRingAlertWindow::FocusRingAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType iconType,
                                            juce::Component* componentToCentreAround)
    : juce::AlertWindow (title, message, iconType, componentToCentreAround)
{
    addAndMakeVisible (focusRing);
}
