#pragma once

#include "ui/widgets/extended_slider.h"
#include "ui/widgets/has_hue.h"
#include "ui/widgets/mouse_wheel_value_change_enabler.h"
#include "ui/widgets/small_label.h"
#include "ui/widgets/sneaky_label.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A horizontal slider (0 to 127 in steps of 1, wheel off) with an optional title at its left and
// an editable value field at its right (position 1), under it (position 2) or hidden (any other).
// The field follows the slider; a number typed into it (double click to edit) sets the slider,
// truncated to an integer and clamped to the slider's range. The hue reaches the inner slider.
class HorizontalSlider : public juce::Component,
                         public MouseWheelValueChangeEnabler,
                         public juce::Label::Listener,
                         public juce::Slider::Listener,
                         public HasHue
{
public:
    HorizontalSlider (const juce::String& titleText, juce::Justification titleJustification);
    ~HorizontalSlider() override;

    // A value that differs from the slider's raises the slider's highlight to 1 before it is set.
    void setValue (int value, juce::NotificationType notification);

    // The slider's text-from-value when it has one, else the value as a plain decimal (100, 12.5).
    void updateValueLabel();

    void setMouseWheelEnabled (bool on) override;

    void resized() override;

    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    int valueLabelPosition = 1;

    VerticalSlider::ExtendedSlider slider;
    SmallLabel title;
    SneakyLabel valueField { "100", {} };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSlider)
};
