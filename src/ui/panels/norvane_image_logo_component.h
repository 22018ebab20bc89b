#pragma once

#include "ui/widgets/svg_icon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The maker's word mark; a click opens the maker's web site. Inside the footer the footer takes
// the clicks itself.
class NorvaneImageLogoComponent : public juce::Component
{
public:
    NorvaneImageLogoComponent();

    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    const juce::URL& getUrl() const noexcept { return url; }
    SvgIcon& getIcon() noexcept { return icon; }

    // Opens the link; openInDefaultBrowser unless a test puts a stand-in here.
    std::function<void (const juce::URL&)> openLink;

private:
    juce::URL url;
    SvgIcon icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NorvaneImageLogoComponent)
};
