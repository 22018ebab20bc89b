#pragma once

#include <juce_core/juce_core.h>

// How a name from a file system, a device or an archive is drawn. Linux names may hold control
// characters: a newline would start a second line that a row cuts, others draw nothing, and no
// face the program ships or finds installed has their Unicode pictures (U+2400...), which came out
// as filled boxes. They are drawn as the escapes a programmer would type: "\n", "\t", "\r" and
// "\x01" (DEL as "\x7F"). A name of only spaces is drawn as open boxes (U+2423, in the bundled
// face), so that its row shows something to see and click. The name itself stays as it is for
// everything else (renaming, copying, tooltips).
juce::String visibleName (const juce::String& name);
