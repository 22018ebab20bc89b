#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A button that shows one glyph of an icon font (its button text), drawn by
// LookAndFeelNorvane::drawFontButton; under another look-and-feel it draws nothing. The glyph is
// fitted into the button less the padding on every side and the bottom inset.
class FontButton : public juce::TextButton
{
public:
    enum ColourIds
    {
        glyphColourId = 0x20206200,
        glyphOnColourId = 0x20206201, // down or toggled
        backgroundColourId = 0x20206202,
        backgroundOnColourId = 0x20206203 // down or toggled
    };

    // The font of the glyph at a height, e.g. getIconFontAwesome.
    using FontProvider = std::function<juce::Font (float height)>;

    // The glyph is also the tooltip.
    FontButton (const juce::String& glyphText, FontProvider provider);

    FontProvider fontProvider;
    int bottomInset = 0;  // pixels taken off the bottom of the glyph area after the padding
    int padding = 0;      // free border on all four sides
    int glyphHeight = -1; // below 1: the smaller side of the glyph area
    juce::Justification glyphJustification = juce::Justification::centred;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FontButton)
};
