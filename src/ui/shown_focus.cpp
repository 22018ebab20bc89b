/*
 * Narrows the framework's keyboard traversal to what is in view. Next and previous follow the
 * framework's order until a component passes canTake, while the full list is filtered by isShown
 * alone. The default is the page's marked control or, failing that, the first entry of that list
 * that passes canTake. ShownFocusScope makes a new traverser at each request.
 */
#include "ui/shown_focus.h"

#include <algorithm>

#include "base/thread_checks.h"
#include "ui/first_focus.h"

namespace ShownFocus
{
bool isShown (const juce::Component& component)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! component.isShowing() || component.getWidth() <= 0 || component.getHeight() <= 0)
        return false;
    // The part of it that each parent leaves in view, in the coordinates of that parent.
    auto area = component.getBounds();
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        area = area.getIntersection (parent->getLocalBounds());
        if (area.isEmpty())
            return false;
        // Moves the visible part into the coordinates of the next parent up. A child at x 90, 40
        // wide, in a parent 100 wide keeps 90 to 100; with that parent at x 200 this becomes 290
        // to 300, and a grandparent 280 wide leaves nothing, so the child is not shown.
        area += parent->getPosition();
    }
    return true;
}
} // namespace ShownFocus

namespace
{
bool canTake (const juce::Component* c)
{
    return c != nullptr && c->getWantsKeyboardFocus() && c->isEnabled() && ShownFocus::isShown (*c);
}
} // namespace

juce::Component* ShownFocusTraverser::getNextComponent (juce::Component* current)
{
    auto* next = framework.getNextComponent (current);
    // The search goes on from each rejected component, not from current, and ends with null when
    // the framework has no further one.
    while (next != nullptr && ! canTake (next))
        next = framework.getNextComponent (next);
    return next;
}

juce::Component* ShownFocusTraverser::getPreviousComponent (juce::Component* current)
{
    auto* previous = framework.getPreviousComponent (current);
    while (previous != nullptr && ! canTake (previous))
        previous = framework.getPreviousComponent (previous);
    return previous;
}

std::vector<juce::Component*> ShownFocusTraverser::getAllComponents (juce::Component* parent)
{
    auto all = framework.getAllComponents (parent);
    all.erase (std::remove_if (all.begin(), all.end(), [] (auto* c) { return ! ShownFocus::isShown (*c); }), all.end());
    return all;
}

juce::Component* ShownFocusTraverser::getDefaultComponent (juce::Component* parent)
{
    if (parent == nullptr)
        return nullptr;
    // A mark that is not inside parent is ignored, so the focus cannot start outside the part
    // being traversed.
    if (auto* marked = FirstFocus::find (*parent); marked != nullptr && parent->isParentOf (marked))
        return marked;
    for (auto* c : getAllComponents (parent))
        if (canTake (c))
            return c;
    return nullptr;
}

ShownFocusScope::ShownFocusScope (const juce::String& name) : juce::Component (name)
{
    // The framework's traversal stays within the nearest focus container, so this setting is what
    // keeps Tab inside the scope.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

std::unique_ptr<juce::ComponentTraverser> ShownFocusScope::createKeyboardFocusTraverser()
{
    return std::make_unique<ShownFocusTraverser>();
}
