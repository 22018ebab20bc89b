/*
 * Paints a two-state switch beside or under its label and lets only clicks without the right
 * button reach the framework's toggle handling. The toggle state picks the colours and the end at
 * which the knob sits, and the stored hue picks the palette for the on state. Painting and any
 * outside caller get the track from the same trackBounds, so a change of the geometry belongs
 * there.
 */
#include "ui/widgets/labeled_on_off_button.h"

#include "ui/hue_palette.h"
#include "ui/look_and_feel_norvane.h"
#include "ui/typeface_names.h"

LabeledOnOffButton::LabeledOnOffButton (const juce::String& name)
    : juce::Button (name)
{
    setRepaintsOnMouseActivity (false);
    // What lies behind an opaque component is not drawn, so backgroundColourId must stay a solid
    // colour.
    setOpaque (true);
    setClickingTogglesState (true);
    setColour (backgroundColourId, juce::Colour (0xff1e1e1e));
}

juce::Rectangle<int> LabeledOnOffButton::trackBounds (int width, int height, bool onTop)
{
    // Flush right (or flush with the bottom), centred across; a button shorter than the track
    // centres the track over itself.
    if (onTop)
    {
        const auto along = juce::jmin (height, trackLength);
        return { (width - trackThickness) / 2, height - along + (along - trackLength) / 2, trackThickness, trackLength };
    }

    // A button 10 wide gives x = 10 - 10 + (10 - 24) / 2 = -7: the track spans -7 to 17, centred
    // on 5.
    const auto along = juce::jmin (width, trackLength);
    return { width - along + (along - trackLength) / 2, (height - trackThickness) / 2, trackLength, trackThickness };
}

void LabeledOnOffButton::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::Button::mouseDown (e);
}

void LabeledOnOffButton::mouseUp (const juce::MouseEvent& e)
{
    // On a mouse-up the modifiers still name the button being released, so the same test as in
    // mouseDown keeps a right click out entirely.
    if (! e.mods.isRightButtonDown())
        juce::Button::mouseUp (e);
}

void LabeledOnOffButton::colourChanged()
{
    repaint();
}

void LabeledOnOffButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto* norvane = dynamic_cast<LookAndFeelNorvane*> (&getLookAndFeel());

    if (norvane == nullptr)
        return;

    g.setFont (juce::Font (TypefaceNames::text55, 10.0f, juce::Font::plain).withPointHeight (norvane->baseFontHeight));
    g.fillAll (findColour (backgroundColourId));

    // isEnabled is false also when a parent is disabled.
    const auto alpha = isEnabled() ? 1.0f : 0.5f;

    g.setColour (findColour (labelColourId));
    g.drawText (getButtonText(), getLocalBounds(),
                labelOnTop ? juce::Justification::centredTop : juce::Justification::centredLeft, true);

    const auto& palette = huePaletteFor (norvane->huePalettes, hue);
    const auto on = getToggleState();
    // At 100 by 20 with the label at the left, the track spans x 76 to 100; the knob takes 88 to
    // 100 when on, 76 to 88 when off.
    const auto track = trackBounds (getWidth(), getHeight(), labelOnTop);

    g.setColour ((on ? juce::Colour (palette.dark) : findColour (trackOffColourId)).withMultipliedAlpha (alpha));
    g.fillRect (track);

    juce::Colour knobColour (palette.bright);

    if (! on)
    {
        const auto off = findColour (knobOffColourId);
        // Truncates, so a channel of 200 becomes 142; the alpha is kept undimmed.
        const auto dim = [] (juce::uint8 channel) { return (juce::uint8) ((float) channel * 0.71428573f); };
        knobColour = juce::Colour (dim (off.getRed()), dim (off.getGreen()), dim (off.getBlue()), off.getAlpha());
    }

    // On: the knob at the right end (at the top when vertical); off: at the left end (bottom).
    const auto knob = labelOnTop ? (on ? track.withHeight (knobLength) : track.withTrimmedTop (trackLength - knobLength))
                                 : (on ? track.withTrimmedLeft (trackLength - knobLength) : track.withWidth (knobLength));

    g.setColour (knobColour.withMultipliedAlpha (alpha));
    g.fillRect (knob);
}
