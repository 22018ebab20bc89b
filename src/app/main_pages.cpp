#include "app/main_pages.h"

#include "pages/connect/connect_to_device_page.h"
#include "pages/legacy_sysex/legacy_os_upgrade_page.h"
#include "state/identifiers.h"

namespace
{
// Stands where a page will be until it is built; opaque, so that a slide shows which page is where.
class EmptyPage : public juce::Component
{
public:
    explicit EmptyPage (const juce::String& name) { setName (name); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
        g.setColour (findColour (juce::Label::textColourId).withAlpha (0.4f));
        g.setFont (16.0f);
        g.drawText (getName() + " (not built yet)", getLocalBounds(), juce::Justification::centred);
    }
};
} // namespace

std::unique_ptr<juce::Component> ApplicationPageFactory::makeConnectPage (const MainPageContext& context)
{
    return std::make_unique<ConnectToDevicePage> (context.tree.getChildWithName (IDs::DEVICES), context.mainView, context.settings,
                                                  context.poller, context.api, context.osUpgradeNeedsConfirm, context.updateChecker,
                                                  context.httpClients);
}

std::unique_ptr<juce::Component> ApplicationPageFactory::makeDeviceView (const MainPageContext&)
{
    return std::make_unique<EmptyPage> ("Device view");
}

std::unique_ptr<juce::Component> ApplicationPageFactory::makeLegacyPage (juce::ValueTree tree)
{
    return std::make_unique<LegacyOSUpgradePage> (tree);
}
