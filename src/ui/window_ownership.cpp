/*
 * Keeps the mark as a property on the component itself; a window never marked reads as false.
 */
#include "ui/window_ownership.h"

namespace
{
const juce::Identifier ownedElsewhere { "ferrinOwnedElsewhere" };
}

void markOwnedElsewhere (juce::Component& window)
{
    window.getProperties().set (ownedElsewhere, true);
}

bool isOwnedElsewhere (const juce::Component& window)
{
    return window.getProperties()[ownedElsewhere];
}
