#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// Paths from outside the program (dropped files, a file chooser's answer) whose names are not valid
// UTF-8 cannot be used: JUCE holds them as they are, and every cut of such a text writes past its
// block. Each drop target takes its paths through here first; such a path is left out and, once
// dropped, refused by name.
namespace UnreadableFileNames
{
// How the user is told; ModalPrompts::showWarning unless a test puts a recorder here.
using Tell = std::function<void (const juce::String& title, const juce::String& message)>;

// The paths that hold valid text, in order; the others, as shown (with replacement characters),
// go to `refused` when given.
juce::StringArray readable (const juce::StringArray& paths, juce::StringArray* refused = nullptr);

// readable(), telling the user about every path left out (at a drop or a choice, not while a drag
// hovers).
juce::StringArray takeReadable (const juce::StringArray& paths, const Tell& tell = {});

// The user is told that these names (as shown) cannot be read, copied or changed.
void refuse (const juce::StringArray& shownNames, const Tell& tell = {});
} // namespace UnreadableFileNames
