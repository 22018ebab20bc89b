#pragma once

namespace ferrin::testing
{
// Without a DISPLAY, starts a virtual X display of its own (Xvfb, 1600 x 1000, 24 bits, no TCP) and
// points DISPLAY at it, so that a GUI test executable runs under ctest alone as it does under the
// test command's xvfb-run. The server ends with the process. Returns whether a display is there.
bool ensureDisplay();
} // namespace ferrin::testing
