/*
 * Draws the backgrounds of push buttons and the whole of toggle buttons. drawToggleButton derives
 * the box and text positions from the button's height and leaves the box to drawTickBox. Outline,
 * text and tick colours are looked up on the component at each call, so a button's own colours
 * take effect.
 */
#include "ui/look_and_feel_norvane.h"

// Buttons follow LookAndFeel_V4 but keep every corner square.

void LookAndFeelNorvane::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                               bool isHighlighted, bool isDown)
{
    // The half-pixel inset lets the centred one-pixel stroke of a joined button cover exactly the
    // outermost pixels, 0 to 1.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                          .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Down wins over highlighted. contrasting moves towards black or white, whichever stands out,
    // so dark buttons lighten and light ones darken.
    if (isDown)
        baseColour = baseColour.contrasting (0.2f);
    else if (isHighlighted)
        baseColour = baseColour.contrasting (0.05f);

    const auto outline = button.findColour (juce::ComboBox::outlineColourId);

    // A button joined to a neighbour shares its edge: the stroke is centred on it, so that the
    // two outlines overlap instead of doubling.
    if (button.isConnectedOnLeft() || button.isConnectedOnRight())
    {
        juce::Path path;
        path.addRectangle (bounds);

        g.setColour (baseColour);
        g.fillPath (path);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (1.0f));
        return;
    }

    g.setColour (baseColour);
    g.fillRect (bounds);
    g.setColour (outline);
    g.drawRect (bounds, 1.0f);
}

void LookAndFeelNorvane::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    // A height of 16 gives text of 12 and a box of 13.2; from height 20 the text stays at 15.
    const auto fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    const auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), isHighlighted, isDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    // Must follow setColour, which would reset the opacity. The box is already drawn, so only the
    // text dims.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    const auto textLeft = juce::roundToInt (tickWidth) + 10;
    g.drawFittedText (button.getButtonText(), textLeft, 0, button.getWidth() - textLeft - 2, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

void LookAndFeelNorvane::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                      bool ticked, bool, bool, bool)
{
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawRect (juce::Rectangle<float> (x, y, w, h), 1.0f);

    if (! ticked)
        return;

    g.setColour (component.findColour (juce::ToggleButton::tickColourId));
    const auto tick = getTickShape (0.75f);
    // The clamps keep the size from going negative in boxes narrower than 8 or shorter than 10.
    const juce::Rectangle<float> tickArea (x + 4.0f, y + 5.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 10.0f));
    // False lets the tick stretch to fill the area without keeping its proportions.
    g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, false));
}
