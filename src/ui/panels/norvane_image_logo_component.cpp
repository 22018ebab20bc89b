/*
 * Builds the word mark from embedded SVG data, gives it the component's whole area, and passes the
 * stored link to a replaceable callback when the mouse is released.
 */
#include "ui/panels/norvane_image_logo_component.h"

#include "ui/panels/maker_web_site.h"
#include "ui/panels/product_artwork.h"

namespace
{
SvgIcon makeWordMark()
{
    const auto svg = ProductArtwork::getWordMarkSvg();
    return SvgIcon (svg.getData(), svg.getSize());
}
} // namespace

NorvaneImageLogoComponent::NorvaneImageLogoComponent()
    : openLink (openInDefaultBrowser),
      url (getMakerWebSite()),
      icon (makeWordMark())
{
    // The icon covers the whole component, so it would otherwise receive the mouse events and
    // mouseUp here would not run.
    icon.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (icon);
}

void NorvaneImageLogoComponent::resized()
{
    icon.setBounds (getLocalBounds());
}

void NorvaneImageLogoComponent::mouseUp (const juce::MouseEvent&)
{
    // Calling an empty std::function throws, so a cleared callback makes the click do nothing.
    if (openLink)
        openLink (url);
}
