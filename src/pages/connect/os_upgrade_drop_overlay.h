#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Covers the connect page while a single OS file is dragged over it.
class OSUpgradeDropOverlay : public juce::Component
{
public:
    OSUpgradeDropOverlay() = default;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSUpgradeDropOverlay)
};
