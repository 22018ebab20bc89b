/*
 * Filters mouse presses: a popup-menu click returns before juce::Slider::mouseDown could start a
 * drag.
 */
#include "ui/widgets/extended_slider.h"

namespace VerticalSlider
{
ExtendedSlider::ExtendedSlider() = default;

void ExtendedSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    juce::Slider::mouseDown (e);
}
} // namespace VerticalSlider
