/*
 * Tints the page with white at about one third opacity, so it stays visible behind the prompt.
 */
#include "pages/connect/os_upgrade_drop_overlay.h"

void OSUpgradeDropOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x54ffffff));
    g.setColour (juce::Colour (0xff1e1e1e));
    g.drawText ("Drop to upgrade available device", getLocalBounds(), juce::Justification::centred, true);
}
