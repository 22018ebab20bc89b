#pragma once

#include <juce_core/juce_core.h>

#include "base/limits.h"

// Opens web links in the default browser. Every "open in the default browser" of the program goes
// through here: JUCE's own launch functions hand the link to a shell on Linux, where "$(...)" or a
// backtick in a link from the network would run a command.
namespace UrlLauncher
{
inline constexpr int maxLength = ferrin::limits::linkLength;

// The rule a link must pass before it reaches another program: "https://" with a host, no control
// characters, white space, quotes, backslashes or any of $ ` ; | < > ( ) { } (syntax to a shell, or to
// a launcher script that hands the link on to one), and shorter than maxLength characters. Links
// read from the network or from settings can be checked with this before they are shown as links.
bool isAcceptable (const juce::String& url);

// Starts xdg-open with the link as its one argument (no shell) and returns at once; a helper thread
// reaps the process. A refused link or a failed start is logged and returns false.
[[nodiscard]] bool open (const juce::String& url);

// The same with another program in place of xdg-open (tests put a stand-in here).
[[nodiscard]] bool open (const juce::String& url, const juce::String& program);
// Opens an existing folder in the desktop's file manager: the full path goes to xdg-open as its one
// argument, without a shell, so no character of a folder name means anything to a program.
[[nodiscard]] bool openFolder (const juce::File& folder, const juce::String& program = "xdg-open");
// Shows a desktop notification through notify-send (an argument vector, no shell) and returns at
// once: for what a user started from a desktop menu must see, where standard error goes unseen.
// False when it cannot be started (not installed, say).
[[nodiscard]] bool notifyDesktop (const juce::String& title, const juce::String& text, const juce::String& program = "notify-send");
} // namespace UrlLauncher
