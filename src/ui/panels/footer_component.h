#pragma once

#include "ui/panels/norvane_image_logo_component.h"
#include "ui/widgets/small_label.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The strip along the bottom of the main window: the product icon and name at the left, where a
// click opens the About dialog; the shown version in the middle; the maker's logo at the right,
// where a click opens the maker's web site. The main page viewer owns and places it.
class FooterComponent : public juce::Component
{
public:
    FooterComponent();
    ~FooterComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    // What the clicks open: by default the logo's link goes to openInDefaultBrowser and the About
    // box is a new dialog (launchAboutDialog) centred around this footer's window. Tests put
    // stand-ins here.
    std::function<void (const juce::URL&)> openLink;
    std::function<void()> openAboutBox;

    SmallLabel& getVersionLabel() noexcept { return versionLabel; }
    NorvaneImageLogoComponent& getLogo() noexcept { return logo; }

private:
    SmallLabel versionLabel;
    NorvaneImageLogoComponent logo;
    std::unique_ptr<juce::Drawable> productIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterComponent)
};
