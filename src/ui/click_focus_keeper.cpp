/*
 * Follows the window's focus through three stages: the loss, a click made while the focus is away,
 * and the framework's return of it. The loss records which control had the focus, the click
 * records its target, and the return passes the focus on to that target. A key press at the
 * control being watched forgets the click.
 */
#include "ui/click_focus_keeper.h"

#include "base/thread_checks.h"

ClickFocusKeeper::ClickFocusKeeper (juce::Component& w) : window (w)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);
}

ClickFocusKeeper::~ClickFocusKeeper()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeGlobalMouseListener (this);
    // The control may live longer than this object and would otherwise keep a pointer to a
    // destroyed listener.
    listenForKeysOn (nullptr);
}

bool ClickFocusKeeper::isInWindow (const juce::Component* c) const
{
    return c != nullptr && (c == &window || window.isParentOf (c));
}

// At most one control has this key listener at a time, so it leaves the old one before it joins
// the new one.
void ClickFocusKeeper::listenForKeysOn (juce::Component* control)
{
    if (control == focused.getComponent())
        return;
    if (auto* before = focused.getComponent())
        before->removeKeyListener (this);
    focused = control;
    if (control != nullptr)
        control->addKeyListener (this);
}

void ClickFocusKeeper::focusChanged()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto* now = juce::Component::getCurrentlyFocusedComponent();
    if (isInWindow (now))
    {
        listenForKeysOn (now);
        return;
    }
    // The window lost the focus; the framework will give it back to this control.
    if (focused != nullptr)
        heldBeforeLoss = focused.getComponent();
    focusLost = true;
    listenForKeysOn (nullptr);
}

void ClickFocusKeeper::globalFocusChanged (juce::Component* now)
{
    if (! isInWindow (now))
        return;
    listenForKeysOn (now);
    if (! focusLost)
        return;
    auto* click = clicked.getComponent();
    // The focus the click itself gave, where the window system let it, is not yet the return.
    if (click != nullptr && (now == click || now->isParentOf (click) || click->isParentOf (now)))
        return;
    // Cleared before the focus is grabbed, because the grab causes another focus change, which
    // must then count as an ordinary one.
    focusLost = false;
    clicked = nullptr;
    // The click wins only if the focus went back to the remembered control and the clicked one is
    // still on screen.
    if (now == heldBeforeLoss.getComponent() && click != nullptr && click->isShowing())
        click->grabKeyboardFocus();
}

void ClickFocusKeeper::mouseDown (const juce::MouseEvent& event)
{
    auto* target = event.originalComponent;
    // A click that does not qualify also clears an earlier one, so only the latest counts.
    clicked = focusLost && isInWindow (target) && target->getMouseClickGrabsKeyboardFocus() ? target : nullptr;
}

bool ClickFocusKeeper::keyPressed (const juce::KeyPress&, juce::Component*)
{
    clicked = nullptr;
    // The key is only observed; false lets the control handle it as usual.
    return false;
}
