#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Lies over an explorer panel while the user drags items onto it and says whether they can be
// dropped there. The owner sets the texts and the flag, and repaints, shows and hides the overlay.
class FileDropOverlayComponent : public juce::Component
{
public:
    FileDropOverlayComponent() = default;

    // Replaces the headline (typically with a count of the dragged files); does not repaint.
    void setText (const juce::String& newHeadline) { headline = newHeadline; }

    void paint (juce::Graphics&) override;

    juce::String headline { "drop files here" }; // main text while the drop is supported
    juce::String subText { "Including subfolders" };
    bool supported = false; // whether the dragged items can be accepted

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDropOverlayComponent)
};
