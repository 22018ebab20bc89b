// LookAndFeelNorvane's keyboard focus ring.
#include "ui/look_and_feel_norvane.h"

void LookAndFeelNorvane::drawKeyboardFocusRing (juce::Graphics& g, juce::Rectangle<int> area, juce::Component&)
{
    // Inside the area, which lies around the control, so that the ring stays off the control's text
    // and a control at the edge of the window keeps the whole ring; the text colour stands out on
    // every background of the scheme, the hues' bright fills included.
    constexpr auto thickness = (float) KeyboardFocusRing::ringThickness;
    const auto ring = area.toFloat().reduced (thickness / 2.0f);
    if (ring.isEmpty())
        return;
    g.setColour (colourScheme.getUIColour (ColourScheme::UIColour::defaultText));
    g.drawRoundedRectangle (ring, juce::jmin (3.0f, ring.getHeight() / 2.0f), thickness);
}

std::unique_ptr<juce::Component> LookAndFeelNorvane::createKeyboardFocusRing()
{
    return std::make_unique<KeyboardFocusRing>();
}
