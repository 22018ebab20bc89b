/*
 * Chooses the control of a page that starts with the keyboard focus, and moves the focus there. A
 * mark is a number stored in the control's own JUCE properties, so it lives and goes with the
 * control and no list needs upkeep. giveTo focuses what find picks; findMarked is a separate walk
 * that also accepts disabled controls.
 */
#include "ui/first_focus.h"

#include "base/thread_checks.h"
#include "ui/shown_focus.h"

namespace FirstFocus
{
namespace
{
const juce::Identifier firstFocusProperty ("firstFocus");

bool canTakeFocus (const juce::Component& c)
{
    return c.getWantsKeyboardFocus() && c.isEnabled() && ShownFocus::isShown (c);
}

constexpr int firstChoice = 2;
constexpr int fallbackChoice = 1;

int choiceOf (const juce::Component& control)
{
    return control.getProperties().getWithDefault (firstFocusProperty, 0);
}
} // namespace

void mark (juce::Component& control)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    control.getProperties().set (firstFocusProperty, firstChoice);
}

void markFallback (juce::Component& control)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    control.getProperties().set (firstFocusProperty, fallbackChoice);
}

bool isMarked (const juce::Component& control)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    return choiceOf (control) == firstChoice;
}

juce::Component* find (juce::Component& page)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! page.isShowing())
        return nullptr;
    // The order Tab follows, through the shown and enabled components only.
    const auto all = ShownFocusTraverser().getAllComponents (&page);
    // Three passes in falling preference, where 0 accepts any control, marked or not. With A
    // unmarked, B a fallback and C a first choice, in that Tab order, C wins; with C disabled, B
    // does.
    for (const auto choice : { firstChoice, fallbackChoice, 0 })
        for (auto* c : all)
            if ((choice == 0 || choiceOf (*c) == choice) && canTakeFocus (*c))
                return c;
    return nullptr;
}

juce::Component* findMarked (juce::Component& page)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Depth first in child order, not Tab order; a hidden child rules out everything inside it.
    for (auto* child : page.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (isMarked (*child) && ShownFocus::isShown (*child))
            return child;
        if (auto* inside = findMarked (*child))
            return inside;
    }
    return nullptr;
}

bool mayMoveFocusTo (const juce::Component& component)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! component.isShowing())
        return false;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
        return juce::Process::isForegroundProcess();
    auto* window = component.getTopLevelComponent();
    return focused == window || window->isParentOf (focused);
}

bool giveTo (juce::Component& page)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto* control = find (page);
    if (control == nullptr)
        return false;
    control->grabKeyboardFocus();
    // Grabbing the focus can fail, so the outcome is read back; false means that focus on a child
    // does not count.
    return control->hasKeyboardFocus (false);
}
} // namespace FirstFocus
