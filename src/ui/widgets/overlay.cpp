/*
 * Dims what lies beneath with half-transparent black and centres the message on it, while clicks
 * pass through.
 */
#include "ui/widgets/overlay.h"

#include "ui/typeface_names.h"

Overlay::Overlay()
{
    setInterceptsMouseClicks (false, false);
}

void Overlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x80000000));
    g.setFont (juce::Font (TypefaceNames::text55, 18.0f, juce::Font::plain));
    g.setColour (juce::Colour (0xfff0f0f0));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 40, 1.0f);
}
