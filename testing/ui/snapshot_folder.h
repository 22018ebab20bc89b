#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrin::testing
{
// Where tests leave the pictures of what they drew, to be looked at: $FERRIN_SNAPSHOT_DIR when set,
// else "ferrin-snapshots" in the temporary folder. Created on demand.
juce::File snapshotFolder();

// Writes the image as <name>.png into the snapshot folder; true when written.
bool saveSnapshot (const juce::Image& image, const juce::String& name);
} // namespace ferrin::testing
