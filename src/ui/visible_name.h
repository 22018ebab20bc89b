#pragma once

#include <juce_core/juce_core.h>

// How a name from a file system or a device is drawn in a table row. Linux names may hold control
// characters: a newline would start a second line that the row cuts, others draw nothing. They are
// drawn as their Unicode control pictures (U+2400...), and a name of only spaces as open boxes
// (U+2423), so that its row shows something to see and click. The name itself stays as it is for
// everything else (renaming, copying, tooltips).
juce::String visibleName (const juce::String& name);
