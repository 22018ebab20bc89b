/*
 * Shows a heading above a block of text in a bordered box, using a text editor as a passive,
 * wrapping label. The constructor sets styles and texts but no size, so nothing is laid out until
 * the owner gives the box bounds and resized() runs.
 */
#include "ui/panels/custom_message_box.h"

#include "ui/typeface_names.h"

CustomMessageBox::CustomMessageBox (const juce::String& titleText, const juce::String& messageText)
    : title (titleText)
{
    title.setFont (juce::Font (TypefaceNames::text65, 14.0f, juce::Font::bold).withPointHeight (14.0f));
    title.setJustificationType (juce::Justification::centredLeft);
    title.setColour (SmallLabel::textColourId, foregroundColour);
    addAndMakeVisible (title);

    // Font and colours are set before setText(), because the editor gives new text the font and
    // colour current at that moment.
    message.setFont (juce::Font (TypefaceNames::text55, 14.0f, juce::Font::plain).withPointHeight (14.0f));
    message.applyFontToAllText (message.getFont());
    message.setColour (juce::TextEditor::backgroundColourId, backgroundColour);
    message.setColour (juce::TextEditor::textColourId, foregroundColour);
    message.setColour (juce::TextEditor::outlineColourId, backgroundColour);
    message.setIndents (0, 0);
    message.setBorder (juce::BorderSize<int> (0));
    message.setMultiLine (true, true);
    message.setReadOnly (true);
    message.setScrollbarsShown (false);
    message.setEnabled (false);
    message.setMouseCursor (juce::MouseCursor::NormalCursor);
    message.setText (messageText, juce::dontSendNotification);
    addAndMakeVisible (message);
}

void CustomMessageBox::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (foregroundColour);
    g.drawRect (getLocalBounds(), 1);
}

void CustomMessageBox::resized()
{
    // At 300 x 100 the inner area is 260 x 78 from (20, 11): the title takes 16 pixels and the
    // message the 62 from y 27. With an empty title the message gets all 78.
    auto inner = juce::Rectangle<int> (20, 11, juce::jmax (getWidth() - 40, 0), juce::jmax (getHeight() - 22, 0));

    if (title.getText().isNotEmpty())
        title.setBounds (inner.removeFromTop (juce::jmin (inner.getHeight(), 16)));

    message.setBounds (inner);
}
