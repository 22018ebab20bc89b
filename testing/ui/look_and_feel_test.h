#pragma once

#include "testing/ui/scoped_look_and_feel.h"

#include <gtest/gtest.h>

namespace ferrin::testing
{
// Base fixture of user-interface tests: the program's look-and-feel is installed as the
// application installs it for each test. Tests check geometry, colours and the fonts chosen
// (component_painting.h, recording_graphics_context.h), never glyph pixels: the faces are
// stand-ins and JUCE 7 does no text shaping.
class LookAndFeelTest : public ::testing::Test
{
protected:
    LookAndFeelNorvane& lookAndFeel() const { return scoped.get(); }

private:
    ScopedNorvaneLookAndFeel scoped;
};
} // namespace ferrin::testing
