#pragma once

namespace ferrin::testing
{
// Without a DISPLAY, starts a virtual X display of its own (Xvfb, 1600 x 1000 unless
// FERRIN_OWN_DISPLAY_SIZE names another size such as 1366x768, 24 bits, no TCP) and
// points DISPLAY at it, so that a GUI test executable runs under ctest alone as it does under the
// test command's xvfb-run. With FERRIN_OWN_DISPLAY=1 (set by the build for the GUI test folders) it
// starts its own display even where one is set, so that parallel GUI tests keep their focus. The
// server ends with the process. Returns whether a display is there.
bool ensureDisplay();
} // namespace ferrin::testing
