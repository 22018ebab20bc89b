#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A see-through dimming layer with a centred message, laid over a page. It takes no clicks,
// neither itself nor its children, so what lies under it stays usable; its owner shows, hides
// and sizes it.
class Overlay : public juce::Component
{
public:
    Overlay();

    void paint (juce::Graphics&) override;

    juce::String text; // repaint after changing it

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};
