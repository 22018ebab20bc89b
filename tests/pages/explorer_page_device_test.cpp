// The explore page over the simulated trial device, with the real registry, information pollers and
// listing cache: what it offers once the device has told its methods and its data store's root.
// Leaves a picture of each data source in the snapshot folder (and in $FERRIN_PAGE_SCREENSHOTS).
#include <gtest/gtest.h>

#include "app/application_state.h"
#include "pages/explore/explorer_page.h"
#include "testing/device_nodes.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/trial/trial_device.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/snapshot_folder.h"
#include "tests/state/device_services_fixture.h"

using ferrin::testing::pumpUntil;

namespace
{
void keep (juce::Component& page, const juce::String& name)
{
    const auto painted = ferrin::testing::paintComponent (page);
    juce::Image image (juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1e1e1e));
        g.drawImageAt (painted, 0, 0);
    }
    EXPECT_TRUE (ferrin::testing::saveSnapshot (image, name));
    const auto folder = juce::SystemStats::getEnvironmentVariable ("FERRIN_PAGE_SCREENSHOTS", {});
    if (folder.isNotEmpty())
        EXPECT_TRUE (ferrin::testing::saveImage (image, juce::File (folder).getChildFile (name + ".png")));
}

class ExplorerPageOnTheTrialDevice : public ferrin::testing::LookAndFeelTest
{
protected:
    ExplorerPageOnTheTrialDevice()
    {
        page.setSize (1000, 640);
        devices.appendChild (ferrin::testing::midiDeviceNode (trial.ports().getInputInfo(), trial.ports().getOutputInfo()), nullptr);
    }

    ~ExplorerPageOnTheTrialDevice() override { devices.removeAllChildren (nullptr); }

    std::vector<int> offeredIds()
    {
        std::vector<int> ids;
        for (int i = 0; i < page.getDataSourceSelector().getNumItems(); ++i)
            ids.push_back (page.getDataSourceSelector().getItemId (i));
        return ids;
    }

    ferrin::testing::TrialDevice trial { 1.0e9 };
    juce::ValueTree tree = [] {
        juce::ValueTree root (IDs::TREE);
        addStateTreeChildren (root, nullptr);
        return root;
    }();
    juce::ValueTree devices = tree.getChildWithName (IDs::DEVICES);
    ferrin::testing::DeviceServices services { devices };
    ferrin::testing::RecordingFacade facade;
    ExplorerPage page { devices,
                        tree.getChildWithName (IDs::COLUMNS),
                        tree.getChildWithName (IDs::AUDIOPREVIEW),
                        tree.getChildWithName (IDs::CURRENTPAGE),
                        facade,
                        services.cache };
};

TEST_F (ExplorerPageOnTheTrialDevice, OffersItsStoragesAndShowsEachDataSource)
{
    // Samples and presets on the file systems; projects, sounds and sample slots in the data store.
    const std::vector<int> expected { 1, 2, 3, 4, 6 };
    ASSERT_TRUE (pumpUntil ([&] { return offeredIds() == expected; }));
    keep (page, "explore-page-computer");

    auto& machines = page.getDeviceSelector().getComboBox();
    ASSERT_TRUE (pumpUntil ([&] { return machines.getNumItems() == 2; }));
    const int deviceIndex = devices.getChild (0)[IDs::deviceIndex];
    machines.setSelectedId (deviceIndex, juce::sendNotificationSync);

    const std::pair<int, const char*> sources[] = {
        { 1, "samples" }, { 2, "presets" }, { 3, "projects" }, { 4, "sounds" }, { 6, "sample-slots" }
    };
    for (const auto& [source, name] : sources)
    {
        page.getDataSourceSelector().setSelectedId (source, juce::sendNotificationSync);
        ASSERT_TRUE (pumpUntil ([&] {
            return ! page.getColumn (0).isUpdatePending() && ! page.getColumn (1).isUpdatePending() && ! page.isUpdatePending();
        }));
        EXPECT_EQ ((int) page.getExploreTree()[IDs::dataSource], source);
        EXPECT_EQ ((int) page.getColumn (1).getColumnTree()[IDs::targetMachine], deviceIndex);
        EXPECT_EQ (page.getColumn (0).getComputerBrowser()->getBounds(), juce::Rectangle<int>()) << name;
        keep (page, juce::String ("explore-page-") + name);
    }
}
} // namespace
