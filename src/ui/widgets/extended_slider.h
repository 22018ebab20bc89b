#pragma once

#include "ui/widgets/has_hue.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace VerticalSlider
{
// The program's framework slider: it carries a hue and a highlight level that
// LookAndFeelNorvane's linear drawing reads, and ignores right-button presses (the popup-menu
// click), so a right click never moves it.
class ExtendedSlider : public juce::Slider,
                       public HasHue
{
public:
    ExtendedSlider();

    void mouseDown (const juce::MouseEvent&) override;

    // 0 to 1: how far the bar is lightened towards 0xfff0f0f0 after a programmatic change. Raised
    // to 1 by HorizontalSlider::setValue; the owner may lower it.
    float highlight = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtendedSlider)
};
} // namespace VerticalSlider
