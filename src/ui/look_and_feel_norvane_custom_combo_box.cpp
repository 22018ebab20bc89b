// LookAndFeelNorvane's drawing and layout of juce::CustomComboBox.
#include "ui/look_and_feel_norvane.h"

#include "ui/typeface_names.h"
#include "ui/widgets/small_label.h"

void LookAndFeelNorvane::drawComboBox (juce::Graphics& g, int, int, bool isButtonDown, int, int, int, int,
                                       juce::CustomComboBox& box)
{
    // The frame is sized from the box itself, so the width and height passed in are ignored.
    drawComboBoxFrame (g, box, box.getWidth(), box.getHeight(), isButtonDown, box.isPopupActive());
}

juce::Font LookAndFeelNorvane::getComboBoxFont (juce::CustomComboBox&)
{
    return fontAtBasePointHeight (TypefaceNames::text55);
}

juce::Label* LookAndFeelNorvane::createComboBoxTextBox (juce::CustomComboBox&)
{
    auto* label = new SmallLabel();
    label->setFont (fontAtBasePointHeight (TypefaceNames::text55));
    return label;
}

void LookAndFeelNorvane::positionComboBoxText (juce::CustomComboBox& box, juce::Label& label)
{
    // The label stops 22 px short of the right edge to leave room for the arrow, which the frame
    // centres 13 px from that edge in boxes at least 26 px wide.
    label.setBounds (0, 0, box.getWidth() - 22, box.getHeight());

    // The order is top, left, bottom, right, so from 18 px up only the sides are inset; a 17 px
    // box gets 4 px all round, leaving 9 px for the text.
    const auto border = box.getHeight() > 17 ? juce::BorderSize<int> (0, 8, 0, 1) : juce::BorderSize<int> (4);

    if (label.getBorderSize() != border)
    {
        label.setBorderSize (border);
        label.repaint();
    }

    // Each layout pass sets this typeface, replacing the one given when the label was created.
    label.setFont (fontAtBasePointHeight (TypefaceNames::text75));

    if (label.getJustificationType() != juce::Justification::centredLeft)
    {
        label.setJustificationType (juce::Justification::centredLeft);
        label.repaint();
    }
}
