#pragma once

namespace ferrin::testing
{
// A fresh X server (Xvfb under the tests) has not yet interned the window-manager atoms that
// JUCE 7 looks up without creating them; JUCE then sets window properties on atom 0 and the
// first window of the process dies with BadAtom. This interns them on a connection of its own,
// kept open so that the server does not reset and forget them. Call it before JUCE opens the
// display; does nothing without a display.
void prepareDisplayForWindows();
} // namespace ferrin::testing
