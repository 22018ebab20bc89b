/*
 * Builds the application's three pages from the shared context, handing each constructor just the
 * parts it takes and the finished page to the caller to own.
 */
#include "app/main_pages.h"

#include "app/device_view.h"
#include "pages/connect/connect_to_device_page.h"
#include "pages/legacy_sysex/legacy_os_upgrade_page.h"
#include "state/identifiers.h"

std::unique_ptr<juce::Component> ApplicationPageFactory::makeConnectPage (const MainPageContext& context)
{
    // This page gets the DEVICES node, not the root, so that node must already be in the tree:
    // getChildWithName gives an invalid tree otherwise.
    return std::make_unique<ConnectToDevicePage> (context.tree.getChildWithName (IDs::DEVICES), context.mainView, context.settings,
                                                  context.poller, context.api, context.osUpgradeNeedsConfirm, context.updateChecker,
                                                  context.httpClients);
}

std::unique_ptr<juce::Component> ApplicationPageFactory::makeDeviceView (const MainPageContext& context)
{
    return std::make_unique<DeviceView> (context.tree, context.api, context.listingCache, context.settings, context.updateChecker);
}

std::unique_ptr<juce::Component> ApplicationPageFactory::makeLegacyPage (juce::ValueTree tree)
{
    return std::make_unique<LegacyOSUpgradePage> (tree);
}
