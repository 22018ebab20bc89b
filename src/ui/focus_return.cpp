#include "ui/focus_return.h"

#include "base/thread_checks.h"

ScopedFocusReturn::ScopedFocusReturn() : previous (juce::Component::getCurrentlyFocusedComponent())
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (auto* control = previous.getComponent())
        previousWindow = control->getTopLevelComponent();
}

ScopedFocusReturn::~ScopedFocusReturn()
{
    giveBack (previous.getComponent(), previousWindow.getComponent());
}

void ScopedFocusReturn::giveBack (juce::Component* control, juce::Component* window)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (control != nullptr && control->hasKeyboardFocus (false))
        return;
    if (control == nullptr || ! control->isShowing())
    {
        // Gone with a page that the dialog's work changed, or deleted: the focus goes to the page in
        // view through the window, unless the user has put it somewhere meanwhile.
        if (window == nullptr || ! window->isShowing() || juce::Component::getCurrentlyFocusedComponent() != nullptr)
            return;
        control = window;
    }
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
