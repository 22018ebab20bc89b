#pragma once
// The application's objects over the real registry, as the shell makes them, for tests that use
// the whole program with the trial build's simulated device.
#include "app/application_state.h"
#include "app/main_page_viewer.h"
#include "base/stoppable_thread.h"
#include "jobs/ferrin_api.h"
#include "jobs/ferrin_manager.h"
#include "pages/connect/connect_to_device_page.h"
#include "pages/connect/midi_device_list.h"
#include "pages/connect/previously_used.h"
#include "state/device_collection.h"
#include "state/device_pingers.h"
#include "state/device_poller.h"
#include "state/listing_cache.h"
#include "testing/loopback_redirect_client.h"
#include "testing/message_pump.h"
#include "testing/scratch_settings.h"
#include "testing/trial/trial_device.h"
#include "testing/ui/find_child.h"
#include "tests/state/device_services_fixture.h"

namespace ferrin::testing
{
// One run of the application's objects, made and ended in the application's order, with its user
// settings read from the folder.
struct AppRun
{
    AppRun (const juce::File& folder, const std::string& updateServer, juce::Point<int> size = { 1100, 760 })
    {
        storeSettingsIn (settings, folder);
        // The start-up check would only reach the loopback server: the run is about the device.
        settings.getUserSettings()->setValue (ConnectToDevicePage::updateCheckKey, false);
        poller.addListener (&pingers);
        viewer = std::make_unique<MainPageViewer> (tree, api, poller, cache, settings, true, std::make_unique<ApplicationPageFactory>(),
                                                   loopbackClients (updateServer));
        viewer->setSize (size.x, size.y);
        poller.startThread();
    }

    ~AppRun()
    {
        stopThreadWithoutKill (poller, 2000);
        poller.removeListener (&pingers);
        viewer.reset();
        settings.saveIfNeeded();
    }

    juce::ValueTree devices() const { return tree.getChildWithName (IDs::DEVICES); }
    ConnectToDevicePage& connectPage() { return dynamic_cast<ConnectToDevicePage&> (viewer->getPage (0)); }
    MidiDeviceList& selector() { return *findChild<MidiDeviceList> (connectPage().getPortSelector()); }
    PreviouslyUsed& remembered() { return *findChild<PreviouslyUsed> (connectPage().getPreviouslyUsed()); }

    // The one device node is connected through the trial device's ports and the device view is in view.
    bool connectedThrough (TrialDevice& trial)
    {
        return pumpUntil ([&] {
            return devices().getNumChildren() == 1 && devices().getChild (0)[IDs::midiInputIdentifier] == trial.ports().getInputInfo().identifier
                && static_cast<bool> (devices().getChild (0)[IDs::connected]) && viewer->getShownPage() == 1;
        });
    }

    juce::Point<int> centreOf (juce::Component& c) { return viewer->getLocalPoint (&c, c.getLocalBounds().getCentre()); }

    static juce::ValueTree makeTree()
    {
        juce::ValueTree t (IDs::TREE);
        addStateTreeChildren (t, nullptr);
        return t;
    }

    juce::ValueTree tree = makeTree();
    juce::ApplicationProperties settings;
    DevicePoller poller { 20 };
    RpcDeviceFactory factory { shortWorkerTiming(), { 1000 } };
    DeviceCollection registry { devices(), &factory, 20 };
    FerrinAPI api { std::make_unique<FerrinManager> (registry, true), registry };
    DevicePingers pingers { devices(), registry, shortPollTiming() };
    ListingCache cache { registry, devices(), shortListingTiming() };
    std::unique_ptr<MainPageViewer> viewer;
};
} // namespace ferrin::testing
