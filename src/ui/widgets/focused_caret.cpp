#include "ui/widgets/focused_caret.h"

#include "base/thread_checks.h"

FocusedCaret::FocusedCaret (juce::Component* keyFocusOwner) : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner) {}

// The framework's caret does the same, but starts its timer whatever the focus.
void FocusedCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const bool shown = shouldBeShown();
    setVisible (shown);
    setBounds (characterArea.withWidth (2));
    // An editor moves its caret on every focus change, so a caret that stops here starts again
    // when its editor gains the focus.
    if (shown)
        blink.startTimer (blinkIntervalMs);
    else
        blink.stopTimer();
}

bool FocusedCaret::shouldBeShown() const
{
    return owner == nullptr || (owner->hasKeyboardFocus (false) && ! owner->isCurrentlyBlockedByAnotherModalComponent());
}

void FocusedCaret::blinkOnce()
{
    const bool shown = shouldBeShown();
    setVisible (shown && ! isVisible());
    if (! shown)
        blink.stopTimer();
}
