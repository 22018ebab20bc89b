#pragma once

#include <optional>
#include <string_view>

#include <juce_gui_basics/juce_gui_basics.h>

// Why this process can show no window, or nothing when it can. Without an X display JUCE starts
// without complaint, and then crashes on the first window or runs on with none.
std::optional<juce::String> missingDisplay();

// The one line a launch without a display prints: what is missing and how to run the program
// anyway. program: how the program was started, as the user can type it again.
juce::String noDisplayMessage (const juce::String& problem, std::string_view program);
