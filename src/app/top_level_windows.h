#pragma once

// Deletes, from the last to the first, every top-level window still on the desktop that nothing
// else owns: not one marked as owned elsewhere, not JUCE's own (alert boxes, menus, tooltips), and
// none twice (deleting one may delete another). Message thread. Returns how many it deleted.
int deleteRemainingTopLevelWindows();
