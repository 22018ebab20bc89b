#pragma once

#include <algorithm>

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

// How many direct children of the parent are of this type.
template <typename Type>
int countChildren (const juce::Component& parent)
{
    const auto& children = parent.getChildren();
    return static_cast<int> (std::count_if (children.begin(), children.end(), [] (auto* child) { return dynamic_cast<Type*> (child) != nullptr; }));
}
} // namespace ferrin::testing
