/*
 * Shows a clickable strip of text that slides between x = 0 and x = its own width, just outside
 * its page. Clicks, slides and visibility changes meet in the hidden flag, which decides whether a
 * click opens the link and which way the next slide goes.
 */
#include "pages/connect/update_notification_component.h"

#include "base/thread_checks.h"
#include "ui/panels/maker_web_site.h"
#include "ui/typeface_names.h"

UpdateNotificationComponent::UpdateNotificationComponent (const juce::String& bannerText, const juce::URL& initialLink)
    : link (initialLink), openLink (openInDefaultBrowser), text (TRANS (bannerText))
{
}

UpdateNotificationComponent::~UpdateNotificationComponent()
{
    // The animator is shared by the whole desktop, so a running slide is dropped here; false
    // leaves the bounds where they are.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
}

juce::URL UpdateNotificationComponent::supportPage()
{
    return getMakerWebSite().getChildURL ("support/").withParameter ("connection", "ferrin");
}

void UpdateNotificationComponent::mouseUp (const juce::MouseEvent&)
{
    if (! hidden && openLink)
        openLink (link);

    // A slide under way is left to finish rather than turned round.
    if (juce::Desktop::getInstance().getAnimator().isAnimating (this))
        return;

    if (hidden)
    {
        setVisible (true);
        slideIn();
    }
    else
    {
        slideOut();
    }
}

void UpdateNotificationComponent::visibilityChanged()
{
    // The animator makes the banner visible again at the end of every slide, the slide out
    // included: one that ends right of its page stays hidden, or the page's next layout would bring
    // it back into view.
    hidden = ! isVisible() || getX() >= getWidth();
}

void UpdateNotificationComponent::paint (juce::Graphics& g)
{
    const juce::Rectangle<int> band (0, 4, std::max (0, getWidth()), std::max (0, getHeight() - 8));
    g.setColour (juce::Colour (0xff646464));
    g.fillRect (band);

    g.setColour (juce::Colour (0xfff0f0f0));
    g.setFont (juce::Font (TypefaceNames::text55, 20.0f, juce::Font::plain).withPointHeight (10.0f));
    g.drawText (text, band, juce::Justification::centred, true);
}

void UpdateNotificationComponent::slideTo (int x)
{
    juce::Desktop::getInstance().getAnimator().animateComponent (this, { x, 0, getWidth(), getHeight() }, 1.0f, slideMs, true,
                                                                 1.0, 1.0);
}

void UpdateNotificationComponent::slideIn()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    slideTo (0);
    // Set after slideTo: the animator hides the component while a proxy image moves in its place,
    // and visibilityChanged then sets the flag to true.
    hidden = false;
}

void UpdateNotificationComponent::slideOut()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    slideTo (getWidth());
    hidden = true;
}
