/*
 * Fixes a label's font and border once at construction and leaves the drawing to the
 * look-and-feel.
 */
#include "ui/widgets/small_label.h"

#include "ui/look_and_feel_norvane.h"
#include "ui/typeface_names.h"

SmallLabel::SmallLabel (const juce::String& text)
    : juce::Label ({}, text)
{
    // The label has no parent yet, so this finds the default look-and-feel; one inherited later
    // does not change the font height.
    auto* norvane = dynamic_cast<LookAndFeelNorvane*> (&getLookAndFeel());
    const auto height = norvane != nullptr ? norvane->baseFontHeight : 10.0f;

    setFont (juce::Font (TypefaceNames::text55, 10.0f, juce::Font::plain).withPointHeight (height));
    setMinimumHorizontalScale (1.0f);
    setBorderSize (juce::BorderSize<int> (0));
    setOpaque (false);
}

void SmallLabel::paint (juce::Graphics& g)
{
    if (auto* norvane = dynamic_cast<LookAndFeelNorvane*> (&getLookAndFeel()))
        norvane->drawSmallLabelText (g, *this, textToDraw(), findColour (backgroundColourId), findColour (textColourId));
}
