/*
 * Keeps a slider and an editable value field showing the same number, in both directions. Slider
 * changes and drags arrive at the listener callbacks, which rewrite the field through
 * updateValueLabel; a typed number goes through labelTextChanged and setValue to the slider and
 * back to the field. The field is written without a notification, which keeps the two directions
 * from triggering each other. Call resized after changing valueLabelPosition, since it places,
 * shows and hides the field.
 */
#include "ui/widgets/horizontal_slider.h"

#include "ui/typeface_names.h"

#include <cmath>

HorizontalSlider::HorizontalSlider (const juce::String& titleText, juce::Justification titleJustification)
    : title (titleText)
{
    addAndMakeVisible (slider);
    addAndMakeVisible (title);
    addAndMakeVisible (valueField);

    // The third flag drops typed text when the field loses the focus, so an edit has to be
    // confirmed with Return.
    valueField.setEditable (true, true, true);
    valueField.addListener (this);
    valueField.setJustificationType (juce::Justification::centred);
    valueField.setFont (juce::Font (TypefaceNames::text55, 10.0f, juce::Font::plain).withPointHeight (10.0f));
    valueField.setMinimumHorizontalScale (1.0f);

    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 40, 30);
    slider.setRange (0.0, 127.0, 1.0);
    slider.setScrollWheelEnabled (false);
    slider.addListener (this);

    if (title.getJustificationType() != titleJustification)
    {
        title.setJustificationType (titleJustification);
        title.repaint();
    }

    // Replaces the field's initial 100 with the slider's own value.
    updateValueLabel();
}

HorizontalSlider::~HorizontalSlider()
{
    slider.removeListener (this);
    valueField.removeListener (this);
}

void HorizontalSlider::setValue (int value, juce::NotificationType notification)
{
    // Compared before the set, because afterwards the two would normally be equal.
    if ((double) value != slider.getValue())
        slider.highlight = 1.0f;

    slider.setValue ((double) value, notification);
    // Not left to sliderValueChanged: that comes later when asynchronous, and not at all without a
    // notification or a change.
    updateValueLabel();
}

void HorizontalSlider::updateValueLabel()
{
    const auto value = slider.getValue();
    const auto text = slider.textFromValueFunction != nullptr ? slider.textFromValueFunction (value)
                                                              : juce::String (value);
    valueField.setText (text, juce::dontSendNotification);
    valueField.repaint();
}

void HorizontalSlider::setMouseWheelEnabled (bool on)
{
    slider.setScrollWheelEnabled (on);
}

void HorizontalSlider::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    auto titleWidth = 0;

    if (title.getText().isNotEmpty())
    {
        titleWidth = juce::jmin (w, 52);
        title.setBounds (8, 0, juce::jmax (0, titleWidth - 8), h);
    }
    else
    {
        title.setBounds (0, 0, 0, 0);
    }

    auto rest = w - titleWidth;
    auto sliderHeight = h;

    if (valueLabelPosition == 1)
    {
        // For example, at 200 by 30 with a title the field takes x 140 to 200 and the slider x 52
        // to 150. With less than 60 pixels left the field keeps its width and is centred over the
        // strip.
        const auto vw = juce::jmin (rest, 60);
        valueField.setBounds (titleWidth + rest - vw + (vw - 60) / 2, (h - 22) / 2, 60, 22);
        rest -= vw;
    }
    else if (valueLabelPosition == 2)
    {
        const auto fieldHeight = juce::jmin (h, 22);
        valueField.setBounds (titleWidth + (rest - 40) / 2, h - fieldHeight + (fieldHeight - 22) / 2, 40, 22);
        sliderHeight = h - fieldHeight;
    }
    else
    {
        valueField.setBounds (0, 0, 0, 0);
    }
    // An editable field without room is hidden too: Tab would reach it and typing change the value.
    valueField.setVisible (valueLabelPosition == 1 || valueLabelPosition == 2);

    // The slider reaches 10 pixels under the value field.
    slider.setBounds (titleWidth, 0, juce::jmax (0, rest + 10), sliderHeight);
}

void HorizontalSlider::labelTextChanged (juce::Label*)
{
    // A press on the slider wins over typed text.
    if (slider.isMouseButtonDown())
        return;

    // Converting a number beyond the int range would be undefined: clamp to the range first.
    const auto typed = slider.getValueFromText (valueField.getText());
    const auto range = slider.getRange();
    // With the range 0 to 127, a typed value of 200 gives 127, 12.7 gives 12 and -3 gives 0.
    const auto clamped = std::isfinite (typed) ? juce::jlimit (range.getStart(), range.getEnd(), typed)
                                               : range.getStart();
    setValue ((int) clamped, juce::sendNotificationAsync);
}

void HorizontalSlider::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setPopupMenuEnabled (false);
}

void HorizontalSlider::sliderValueChanged (juce::Slider*)
{
    updateValueLabel();
}

void HorizontalSlider::sliderDragStarted (juce::Slider*)
{
    updateValueLabel();
}

void HorizontalSlider::sliderDragEnded (juce::Slider*)
{
    updateValueLabel();
}
