#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's buttons take Return but not space: in the program's dialogs space presses the
// focused button too, as keyboard users expect of a dialog. Call it from the dialog's keyPressed,
// which every key reaches that its focused control leaves; true when the key was used. Message thread.
bool pressFocusedButtonOnSpace (juce::Component& dialog, const juce::KeyPress& key);
