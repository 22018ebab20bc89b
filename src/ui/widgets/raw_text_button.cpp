/*
 * Paints the text and its underline in one colour picked by state: a press wins over hovering, and
 * hovering over the owner's colour.
 */
#include "ui/widgets/raw_text_button.h"

void RawTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour (down ? juce::Colour (0xff323232) : highlighted ? juce::Colour (0xffc8c8c8)
                                                                : findColour (textColourOffId));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::topLeft, true);

    if (getWidth() > 0)
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
}
