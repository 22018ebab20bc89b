#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Draws one picture, decoded from embedded image data (SVG or a bitmap format JUCE reads),
// scaled to fit and centred. Data that is no image gives an icon that draws nothing.
class SvgIcon : public juce::Component,
                public juce::SettableTooltipClient
{
public:
    SvgIcon (const void* data, size_t numBytes);

    void paint (juce::Graphics&) override;

    bool hasPicture() const noexcept { return drawable != nullptr; }

    juce::RectanglePlacement placement { juce::RectanglePlacement::centred };

private:
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgIcon)
};
