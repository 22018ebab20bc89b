#include "explorers/chosen_names_text.h"

void ChosenNamesText::add (const juce::String& name)
{
    const auto separator = shown > 0 ? 2 : 0;
    // The first name is always written, however long: the box never shows a bare count.
    const auto nameLength = name.length();
    if (takesNames() && (shown == 0 || length + separator + nameLength <= maxLength))
    {
        if (shown > 0)
            text << ", ";
        text << name;
        length += separator + nameLength;
        ++shown;
        return;
    }
    addUnshown();
}

void ChosenNamesText::addUnshown() noexcept
{
    jassert (shown > 0);
    ++notShown;
}

juce::String ChosenNamesText::getText() const
{
    return notShown == 0 ? text : text + " and " + juce::String (notShown) + " more";
}
