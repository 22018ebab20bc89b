#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Renders a component with all its children at a chosen width (painted at that resolution, so text and
// shapes stay sharp) and saves it as a PNG file, on the message thread.
//
// The file is "<name>.png" in the folder, or "<name> (2).png", "<name> (3).png" ... when that exists.
// Nothing is written for a width or a component width that is not positive, or a folder without a
// path. Returns the file written, or an empty File.
juce::File saveScreenshot (juce::Component& component, const juce::String& name, float width, const juce::File& folder);

// The same into the user's Documents folder.
juce::File saveScreenshot (juce::Component& component, const juce::String& name, float width);
