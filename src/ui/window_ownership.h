#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// At shutdown the application deletes the top-level windows still on the desktop. A window that an
// object of the program owns and deletes itself (such as a dialog held by its selector) is marked,
// so that it is left to its owner.
void markOwnedElsewhere (juce::Component& window);
bool isOwnedElsewhere (const juce::Component& window);
