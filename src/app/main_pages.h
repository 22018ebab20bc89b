#pragma once

#include <memory>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "services/http_client_factory.h"

class FerrinApiIfc;
class DevicePoller;
class ListingCache;
class UpdateChecker;

// What the main page viewer hands to the pages it makes.
struct MainPageContext
{
    juce::ValueTree tree;     // TREE
    juce::ValueTree mainView; // MAINVIEW, already a child of TREE
    FerrinApiIfc& api;
    DevicePoller& poller;
    ListingCache& listingCache;
    juce::ApplicationProperties& settings;
    bool osUpgradeNeedsConfirm;
    UpdateChecker& updateChecker;
    HttpClientFactory httpClients; // for the usage ping; empty: the program's client
};

// Makes the viewer's pages, so that the viewer does not depend on how they are built and tests can
// hand it pages of their own.
class MainPageFactory
{
public:
    virtual ~MainPageFactory() = default;
    virtual std::unique_ptr<juce::Component> makeConnectPage (const MainPageContext& context) = 0;
    virtual std::unique_ptr<juce::Component> makeDeviceView (const MainPageContext& context) = 0;
    virtual std::unique_ptr<juce::Component> makeLegacyPage (juce::ValueTree tree) = 0;
};

// The application's pages.
class ApplicationPageFactory : public MainPageFactory
{
public:
    std::unique_ptr<juce::Component> makeConnectPage (const MainPageContext& context) override;
    std::unique_ptr<juce::Component> makeDeviceView (const MainPageContext& context) override;
    std::unique_ptr<juce::Component> makeLegacyPage (juce::ValueTree tree) override;
};
