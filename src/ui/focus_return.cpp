#include "ui/focus_return.h"

#include "base/thread_checks.h"

ScopedFocusReturn::ScopedFocusReturn() : previous (juce::Component::getCurrentlyFocusedComponent()) {
                                             JUCE_ASSERT_MESSAGE_THREAD
                                         }

                                         ScopedFocusReturn::~ScopedFocusReturn()
{
    giveBack (previous.getComponent());
}

void ScopedFocusReturn::giveBack (juce::Component* control)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (control == nullptr || ! control->isShowing() || control->hasKeyboardFocus (false))
        return;
    // Another dialog still open over it keeps the focus.
    if (control->isCurrentlyBlockedByAnotherModalComponent())
        return;
    control->grabKeyboardFocus();
}

void takeFocusBackFromClosingEditor (juce::Component& owner, juce::TextEditor& closing)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (closing.hasKeyboardFocus (true))
        owner.grabKeyboardFocus();
}
