/*
 * Turns the build's web address into a link, and hands links to UrlLauncher as text with their
 * query parameters included.
 */
#include "ui/panels/maker_web_site.h"

#include "services/url_launcher.h"

#ifndef FERRIN_WEBSITE_URL
#error "FERRIN_WEBSITE_URL must name the maker's web site"
#endif

juce::URL getMakerWebSite()
{
    return juce::URL (FERRIN_WEBSITE_URL);
}

bool openInDefaultBrowser (const juce::URL& link)
{
    return UrlLauncher::open (link.toString (true));
}
