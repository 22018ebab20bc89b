// The explore page over the simulated trial device, with the real registry, information pollers and
// listing cache: what it offers once the device has told its methods and its data store's root.
// Leaves a picture of each data source in the snapshot folder (and in $FERRIN_PAGE_SCREENSHOTS).
#include <gtest/gtest.h>

#include "app/application_state.h"
#include "explorers/machine_file_explorer_panel_component.h"
#include "explorers/plus_vault_backup.h"
#include "explorers/project_backup.h"
#include "pages/explore/explorer_page.h"
#include "testing/audio_fixtures.h"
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
// Paints the page off screen, lays the result over a dark backdrop and saves it as the named
// snapshot. A failed save is reported through EXPECT, so the calling test carries on.
void keep (juce::Component& page, const juce::String& name)
{
    const auto painted = ferrin::testing::paintComponent (page);
    juce::Image image (juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true);
    {
        // The graphics context lives in its own block so that it is destroyed, and its drawing
        // finished, before the image is saved.
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1e1e1e));
        g.drawImageAt (painted, 0, 0);
    }
    EXPECT_TRUE (ferrin::testing::saveSnapshot (image, name));
    // An unset variable reads as an empty string, which skips the second copy.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("FERRIN_PAGE_SCREENSHOTS", {});
    if (folder.isNotEmpty())
        EXPECT_TRUE (ferrin::testing::saveImage (image, juce::File (folder).getChildFile (name + ".png")));
}

// Members are built in the order they are declared and destroyed in reverse. The page therefore
// has to stay last: it is built from the device tree, the facade and the cache above it.
class ExplorerPageOnTheTrialDevice : public ferrin::testing::LookAndFeelTest
{
protected:
    ExplorerPageOnTheTrialDevice()
    {
        page.setSize (1000, 640);
        // The node is added once the page and services exist, so the device reaches them as a
        // change to the tree, not as part of its starting state.
        devices.appendChild (ferrin::testing::midiDeviceNode (trial.ports().getInputInfo(), trial.ports().getOutputInfo()), nullptr);
    }

    // This body runs before any member is destroyed, so the device leaves the tree while the page,
    // services and trial device are still alive. After a test that already emptied the tree it
    // does nothing.
    ~ExplorerPageOnTheTrialDevice() override { devices.removeAllChildren (nullptr); }

    // Ids come back in menu order, so comparing them with a list also checks order and count.
    std::vector<int> offeredIds()
    {
        std::vector<int> ids;
        for (int i = 0; i < page.getDataSourceSelector().getNumItems(); ++i)
            ids.push_back (page.getDataSourceSelector().getItemId (i));
        return ids;
    }

    ferrin::testing::TrialDevice trial { 1.0e9 };
    // The children have to be added here, because getChildWithName below returns an invalid tree
    // for a missing one.
    juce::ValueTree tree = [] {
        juce::ValueTree root (IDs::TREE);
        addStateTreeChildren (root, nullptr);
        return root;
    }();
    // A ValueTree is a handle to shared data, so nodes added or removed through this member change
    // the tree itself.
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

    // The computer side in a folder of a few takes.
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();
    // 4800 samples at 48000 per second make each take a tenth of a second long. The generator
    // ignores its first argument.
    const auto wav = ferrin::testing::makeWavBytes (ferrin::testing::makeAudio (2, 4800, [] (int, int i) { return 0.1f * std::sin (i * 0.05f); }), 48000, 24);
    for (auto* name : { "Kick take 1.wav", "Kick take 2.wav", "Pad.wav" })
        folder.getChildFile (name).replaceWithData (wav.getData(), wav.getSize());
    auto* browser = page.getColumn (0).getComputerBrowser();
    browser->setRoot (folder);
    // The row count is checked as well as the loading flag, since a listing that has not begun
    // could also report that it is not loading.
    ASSERT_TRUE (pumpUntil ([&] { return ! browser->getListing().isStillLoading() && browser->getTable().getShownRowCount() == 3; }));
    keep (page, "explore-page-computer");
    folder.deleteRecursively();

    auto& machines = page.getDeviceSelector().getComboBox();
    ASSERT_TRUE (pumpUntil ([&] { return machines.getNumItems() == 2; }));
    // The device's index doubles as its item id in the selector.
    const int deviceIndex = devices.getChild (0)[IDs::deviceIndex];
    machines.setSelectedId (deviceIndex, juce::sendNotificationSync);

    const std::pair<int, const char*> sources[] = {
        { 1, "samples" }, { 2, "presets" }, { 3, "projects" }, { 4, "sounds" }, { 6, "sample-slots" }
    };
    for (const auto& [source, name] : sources)
    {
        page.getDataSourceSelector().setSelectedId (source, juce::sendNotificationSync);
        // Both columns and the page update later than the selection, so the checks wait until none
        // has an update pending.
        ASSERT_TRUE (pumpUntil ([&] {
            return ! page.getColumn (0).isUpdatePending() && ! page.getColumn (1).isUpdatePending() && ! page.isUpdatePending();
        }));
        EXPECT_EQ ((int) page.getExploreTree()[IDs::dataSource], source);
        EXPECT_EQ ((int) page.getColumn (1).getColumnTree()[IDs::targetMachine], deviceIndex);
        // Empty bounds mean the computer browser takes up no room in the left column.
        EXPECT_EQ (page.getColumn (0).getComputerBrowser()->getBounds(), juce::Rectangle<int>()) << name;
        keep (page, juce::String ("explore-page-") + name);
    }

    // Every device-side panel and table of the right column shows the device; unplugged, device 0
    // (the left one may meanwhile have turned to the computer).
    const auto shownDevices = [this] (int column) {
        auto& panels = page.getColumn (column).getPanels();
        auto& machine = dynamic_cast<MachineFileExplorerPanelComponent&> (panels.getMachinePanel());
        auto& projects = dynamic_cast<ProjectBackup&> (panels.getProjectPanel());
        auto& soundBanks = dynamic_cast<PlusVaultBackup&> (panels.getSoundBankPanel());
        return std::vector<int> { machine.getTable().getDeviceIndex(), projects.list.deviceIndex, soundBanks.list.deviceIndex };
    };
    // The parentheses matter: they give three copies of the index, where braces would give a list
    // of 3 and the index.
    EXPECT_EQ (shownDevices (1), std::vector<int> (3, deviceIndex));
    devices.removeAllChildren (nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return shownDevices (1) == std::vector<int> (3, 0); }));
}
} // namespace
