/*
 * Paints a glyph button through LookAndFeelNorvane, in the "on" colours while it is pressed or
 * toggled on; under another look-and-feel it draws nothing.
 */
#include "ui/widgets/font_button.h"

#include "ui/look_and_feel_norvane.h"

FontButton::FontButton (const juce::String& glyphText, FontProvider provider)
    : juce::TextButton ("FontAwesome", glyphText),
      fontProvider (std::move (provider))
{
    setButtonText (glyphText);
    // JUCE paints nothing behind an opaque component, so drawFontButton has to fill the whole
    // bounds.
    setOpaque (true);
}

void FontButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto* norvane = dynamic_cast<LookAndFeelNorvane*> (&getLookAndFeel());

    if (norvane == nullptr)
        return;

    const auto on = down || getToggleState();
    norvane->drawFontButton (g, *this, highlighted, down,
                             on ? backgroundOnColourId : backgroundColourId,
                             on ? glyphOnColourId : glyphColourId);
}
