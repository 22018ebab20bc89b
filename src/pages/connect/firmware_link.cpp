/*
 * Looks up the model name plus " OS" in the checker's last answer to get a page address, falls
 * back to the maker's site when the link found is empty, and hands the result to a launcher.
 */
#include "pages/connect/firmware_link.h"

#include "services/update_checker.h"
#include "services/url_launcher.h"
#include "state/product_types.h"
#include "ui/panels/maker_web_site.h"

juce::String firmwareLinkFor (int productType, const UpdateChecker& checker)
{
    const auto name = juce::String (productTypeName (productType)) + " OS";
    const auto link = UpdateChecker::parseProductData (name, checker.getLastAnswer()).link;
    return link.isNotEmpty() ? link : getMakerWebSite().toString (true);
}

bool openFirmwareLink (int productType, const UpdateChecker& checker, const std::function<bool (const juce::String&)>& open)
{
    const auto link = firmwareLinkFor (productType, checker);
    // Checked before the opener is considered, so a given opener is called only with an acceptable
    // link.
    if (! UrlLauncher::isAcceptable (link))
        return UrlLauncher::open (link); // refuses and logs it
    return open ? open (link) : UrlLauncher::open (link);
}
