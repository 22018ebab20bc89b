/*
 * Draws a strip with an icon and a name, places a version label and a logo on it, and turns mouse
 * releases into one of two actions. The actions are replaceable functions, and an empty one makes
 * its click do nothing. mouseUp() takes its click areas from the bounds that resized() gave the
 * children, so a change to the layout moves them too.
 */
#include "ui/panels/footer_component.h"

#include "services/ferrin_version.h"
#include "ui/panels/about_box_component.h"
#include "ui/panels/maker_web_site.h"
#include "ui/panels/product_artwork.h"
#include "ui/typeface_names.h"

FooterComponent::FooterComponent()
    : openLink (openInDefaultBrowser),
      openAboutBox ([this] { launchAboutDialog (getTopLevelComponent()); }),
      versionLabel (juce::String ("Version: ") + ferrin::shownVersion),
      productIcon (ProductArtwork::createProductIcon())
{
    versionLabel.setJustificationType (juce::Justification::centredLeft);
    versionLabel.setColour (SmallLabel::textColourId, juce::Colour (0xff646464));
    addAndMakeVisible (versionLabel);

    // Clicks over the logo reach the footer, which tells the web site and the About box apart in one place.
    logo.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logo);
}

FooterComponent::~FooterComponent() = default;

void FooterComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2b2b2b));

    const auto slotWidth = juce::jmin (getWidth(), 38);

    if (productIcon != nullptr)
    {
        // Centres the 22 pixel icon inside a 2 pixel margin: in the full 38 pixel slot x is (34 -
        // 22) / 2 + 2 = 8, and a height of 30 gives y = 4.
        const auto x = (juce::jmax (slotWidth - 4, 0) - 22) / 2 + 2;
        const auto y = (juce::jmax (getHeight() - 4, 0) - 22) / 2 + 2;
        productIcon->drawWithin (g, juce::Rectangle<int> (x, y, 22, 22).toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    g.setColour (juce::Colour (0xffa5a5a5));
    g.setFont (juce::Font (TypefaceNames::text75, 12.0f, juce::Font::plain));
    g.drawText ("Ferrin", slotWidth, 0, getWidth() - slotWidth, getHeight(), juce::Justification::centredLeft, true);
}

void FooterComponent::resized()
{
    // The left 100 pixels are reserved, then the version is served before the logo. At width 800
    // the label gets 160 pixels from x 108 and the logo 130 from x 662; at width 300 just 20
    // remain for the logo's slot, and its width becomes 0.
    const auto available = juce::jmax (getWidth() - 100, 0);
    const auto middle = juce::jmin (available, 180);
    const auto logoSlot = juce::jmin (available - middle, 150);
    const auto height = juce::jmax (getHeight() - 4, 0);

    versionLabel.setBounds (108, 2, juce::jmax (middle - 20, 0), height);
    logo.setBounds (getWidth() - logoSlot + 12, 2, juce::jmax (logoSlot - 20, 0), height);
}

void FooterComponent::mouseUp (const juce::MouseEvent& event)
{
    // Tested first, and it returns even without a link function, so a click on the logo cannot
    // open the About box.
    if (logo.getScreenBounds().contains (event.getScreenPosition()))
    {
        if (openLink)
            openLink (logo.getUrl());

        return;
    }

    const auto position = event.getEventRelativeTo (this).getPosition();
    // The label starts at x 108, so the area ends at x 92. The position is checked on all sides
    // because a release after a drag can lie outside the footer.
    const auto iconAndNameWidth = juce::jmin (getWidth(), versionLabel.getX() - 16);

    if (position.x >= 0 && position.x < iconAndNameWidth && position.y >= 0 && position.y < getHeight() && openAboutBox)
        openAboutBox();
}
