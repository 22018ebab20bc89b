#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "testing/ui/scoped_look_and_feel.h"

namespace ferrin::bench
{
// What the benchmarks' main sets up before the first benchmark and tears down after the last,
// while JUCE's own statics still live: the display's atoms, JUCE itself and the program's look
// and feel. An initialiser that outlives main (a function-local static) is destroyed after JUCE's
// statics, and the program then ends with a crash instead of its exit status.
struct Environment
{
    Environment();

    bool displayPrepared;
    juce::ScopedJuceInitialiser_GUI juceGui;
    ferrin::testing::ScopedNorvaneLookAndFeel lookAndFeel;
};

// main()'s environment, for the benchmarks that use its look and feel.
Environment& environment();
} // namespace ferrin::bench
