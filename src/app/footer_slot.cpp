/*
 * Shows the program's version in a right-aligned label that fills the bar, 8 pixels in from either
 * side.
 */
#include "app/footer_slot.h"

#include "services/ferrin_version.h"

FooterSlot::FooterSlot()
{
    versionLabel.setText ("Version: " + juce::String (ferrin::shownVersion), juce::dontSendNotification);
    versionLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (versionLabel);
}

void FooterSlot::resized()
{
    versionLabel.setBounds (getLocalBounds().reduced (8, 0));
}
