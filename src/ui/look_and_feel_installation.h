#pragma once

#include "ui/look_and_feel_norvane.h"

#include <memory>

// What the application does with its look-and-feel at start-up and at shutdown, on the message
// thread, before the first window exists and after the last one has gone. Tests use the same
// calls (testing/ui/scoped_look_and_feel.h).

// Makes lookAndFeel the application's look-and-feel: native alert windows on (JUCE 7 has none on
// Linux, so every message box stays an AlertWindow drawn by the look-and-feel), base text height
// 12, the default look-and-feel of every component, owned by owner; a previous one in owner is
// deleted once the new one has taken its place.
void installLookAndFeel (std::unique_ptr<LookAndFeelNorvane>& owner, std::unique_ptr<LookAndFeelNorvane> lookAndFeel);

// Removes the look-and-feel in owner as the default, then deletes it. Does nothing when owner is empty.
void uninstallLookAndFeel (std::unique_ptr<LookAndFeelNorvane>& owner);
