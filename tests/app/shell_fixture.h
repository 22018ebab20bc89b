/*
 * Provides the common set-up of the shell tests: the state tree, the API, the cache and the
 * settings that a window is built from, and a page factory that returns plain named components.
 * Several members are built from earlier ones, so their order of declaration must be kept. The
 * constructor then fills the tree and points the settings at the scratch folder, so a test can
 * open a window straight away.
 */
#pragma once

#include <gtest/gtest.h>

#include "app/application_state.h"
#include "app/main_page_viewer.h"
#include "jobs/ferrin_api.h"
#include "jobs/ferrin_manager.h"
#include "services/global_preferences.h"
#include "state/device_poller.h"
#include "state/identifiers.h"
#include "state/listing_cache.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/ui/scoped_look_and_feel.h"

// The services the main window and its viewer are given, over a registry stand-in, with the user
// settings and global preferences in a scratch folder.
struct ShellServices
{
    ShellServices()
    {
        addStateTreeChildren (tree, nullptr);
        // Must happen before the user settings are first asked for, as JUCE opens the file with
        // these parameters.
        storeSettingsIn (settings, folder);
    }

    // User settings kept as XML in the folder.
    static void storeSettingsIn (juce::ApplicationProperties& settings, const juce::File& folder)
    {
        juce::PropertiesFile::Options options;
        // Name and suffix together give the file name settings.settings.
        options.applicationName = "settings";
        options.filenameSuffix = "settings";
        // A full path takes the place of JUCE's default settings directory, which keeps the user's
        // own settings out of the tests.
        options.folderName = folder.getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settings.setStorageParameters (options);
    }

    ~ShellServices() { folder.deleteRecursively(); }

    juce::ValueTree devices() const { return tree.getChildWithName (IDs::DEVICES); }

    // Starts from the defaults and replaces only the two file locations, so everything else
    // behaves as in the application. It is static because it is called while the members are still
    // being initialised.
    static GlobalPreferences::Options preferenceOptions (const juce::File& folder)
    {
        auto options = GlobalPreferences::defaultOptions();
        options.folder = folder.getChildFile ("global");
        options.commonFile = juce::File();
        return options;
    }

    // Comes first because the preferences below are built from it.
    juce::File folder { juce::File::createTempFile ("shell") };
    juce::ValueTree tree { IDs::TREE };
    ferrin::testing::DeviceRegistryStandIn registry;
    // The API owns the manager, and both work on the one registry, which is declared earlier and
    // so outlives them.
    FerrinAPI api { std::make_unique<FerrinManager> (registry, true), registry };
    DevicePoller poller;
    ListingCache listingCache { registry, tree.getChildWithName (IDs::DEVICES) };
    juce::ApplicationProperties settings;
    GlobalPreferences preferences { preferenceOptions (folder) };
    ferrin::testing::ScopedNorvaneLookAndFeel lookAndFeel;
};

// Pages that tests can tell apart; the legacy page counts how often it was made.
class StubPageFactory : public MainPageFactory
{
public:
    // The counter belongs to the caller and must outlive the factory. It can still be read after
    // the factory has been handed over, and null turns counting off.
    explicit StubPageFactory (int* legacyPagesMade = nullptr) : made (legacyPagesMade) {}

    // The context is ignored: the component's name is all that tells the pages apart.
    std::unique_ptr<juce::Component> makeConnectPage (const MainPageContext&) override { return page ("connect"); }
    std::unique_ptr<juce::Component> makeDeviceView (const MainPageContext&) override { return page ("device view"); }
    std::unique_ptr<juce::Component> makeLegacyPage (juce::ValueTree) override
    {
        if (made != nullptr)
            ++*made;
        return page ("legacy");
    }

private:
    static std::unique_ptr<juce::Component> page (const juce::String& name)
    {
        auto c = std::make_unique<juce::Component> (name);
        return c;
    }

    int* made;
};
