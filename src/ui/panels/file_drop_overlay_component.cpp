/*
 * Paints one of two states from the public fields, read afresh at each paint: an opaque refusal,
 * or a translucent invitation with a second line near the bottom.
 */
#include "ui/panels/file_drop_overlay_component.h"

#include "ui/typeface_names.h"

void FileDropOverlayComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    if (! supported)
    {
        g.fillAll (juce::Colour (0xff1e1e1e));
        // Red at 40 percent over the opaque dark fill gives a dark red, about (102, 18, 18);
        // without the first fill the panel below would show through.
        g.fillAll (juce::Colour (0x66d20000));
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (TypefaceNames::text65, 14.0f, juce::Font::plain));
        g.drawFittedText ("Files not supported by device", bounds, juce::Justification::centred, 1, 1.0f);
        return;
    }

    // About 30 percent white, so the panel stays visible.
    g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (TypefaceNames::text65, 14.0f, juce::Font::plain));
    g.drawFittedText (headline, bounds, juce::Justification::centred, 1, 1.0f);

    // Under 50 pixels the strip is the whole overlay.
    const auto strip = bounds.withTop (bounds.getBottom() - juce::jmin (bounds.getHeight(), 50));
    g.setFont (juce::Font (TypefaceNames::text65, 12.0f, juce::Font::plain));
    g.drawFittedText (subText, strip, juce::Justification::centredTop, 1, 1.0f);
}
