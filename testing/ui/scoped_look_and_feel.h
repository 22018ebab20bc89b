#pragma once

#include "ui/look_and_feel_norvane.h"

#include <memory>

namespace ferrin::testing
{
// Installs a fresh LookAndFeelNorvane the way the application does (installLookAndFeel: base
// height 12, native alert windows, the default look-and-feel) for this object's lifetime, then
// uninstalls it. Both switches clear JUCE's typeface cache, so fonts map to the right faces on
// either side. Construct and destroy on the message thread (a gtest test body is).
// For gtest fixtures: testing/ui/look_and_feel_test.h.
class ScopedNorvaneLookAndFeel
{
public:
    ScopedNorvaneLookAndFeel();
    ~ScopedNorvaneLookAndFeel();

    ScopedNorvaneLookAndFeel (const ScopedNorvaneLookAndFeel&) = delete;
    ScopedNorvaneLookAndFeel& operator= (const ScopedNorvaneLookAndFeel&) = delete;

    LookAndFeelNorvane& get() const { return *lookAndFeel; }

private:
    std::unique_ptr<LookAndFeelNorvane> lookAndFeel;
};
} // namespace ferrin::testing
