#pragma once

#include <juce_data_structures/juce_data_structures.h>

// A node's property as text, or whenAbsent when the node does not have it.
inline juce::String propertyText (const juce::ValueTree& node, const juce::Identifier& property, const juce::String& whenAbsent = {})
{
    return node.getProperty (property, whenAbsent).toString();
}

// A node's property as a flag, false when the node does not have it.
inline bool propertyFlag (const juce::ValueTree& node, const juce::Identifier& property)
{
    return static_cast<bool> (node.getProperty (property, false));
}
