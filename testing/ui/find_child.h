#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrin::testing
{
// The first component of this type under the parent, depth first; null when there is none. For parts
// a component holds behind an interface.
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findChild<Type> (*child))
            return found;
    }
    return nullptr;
}
} // namespace ferrin::testing
