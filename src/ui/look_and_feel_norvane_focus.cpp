// LookAndFeelNorvane's keyboard focus ring.
#include "ui/look_and_feel_norvane.h"

void LookAndFeelNorvane::drawKeyboardFocusRing (juce::Graphics& g, juce::Rectangle<int> area, juce::Component&)
{
    // Inside the area, so that a control at the edge of its page or table keeps the whole ring; the
    // text colour stands out on every background of the scheme, the hues' bright fills included.
    constexpr auto thickness = (float) KeyboardFocusRing::ringThickness;
    const auto ring = area.toFloat().reduced (thickness / 2.0f);
    if (ring.isEmpty())
        return;
    g.setColour (colourScheme.getUIColour (ColourScheme::UIColour::defaultText));
    g.drawRoundedRectangle (ring, juce::jmin (3.0f, ring.getHeight() / 2.0f), thickness);
}
