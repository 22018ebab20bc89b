#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// FOOTER SLOT: holds the place of the footer bar until FooterComponent exists. Like the footer its
// first child is the version label.
class FooterSlot : public juce::Component
{
public:
    FooterSlot();
    void resized() override;

private:
    juce::Label versionLabel;
};
