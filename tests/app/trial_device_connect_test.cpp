// The application's pages over the real registry with the trial build's simulated device: connecting
// through the connect page brings the device view; after a restart the device is remembered under
// "Available Devices" and one click on it connects it.
#include "app/application_state.h"
#include "app/device_view.h"
#include "app/main_page_viewer.h"
#include "base/stoppable_thread.h"
#include "jobs/ferrin_api.h"
#include "jobs/ferrin_manager.h"
#include "pages/connect/connect_to_device_page.h"
#include "pages/connect/midi_device_list.h"
#include "pages/connect/previous_connection_component.h"
#include "pages/connect/previously_used.h"
#include "pages/drop/drop_page.h"
#include "state/device_collection.h"
#include "state/device_pingers.h"
#include "state/device_poller.h"
#include "state/listing_cache.h"
#include "testing/loopback_http_server.h"
#include "testing/loopback_redirect_client.h"
#include "testing/message_pump.h"
#include "testing/scratch_settings.h"
#include "testing/trial/trial_device.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/find_child.h"
#include "testing/ui/scoped_look_and_feel.h"
#include "testing/ui/snapshot_folder.h"
#include "tests/app/app_run.h"
#include "tests/state/device_services_fixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace ferrin::testing;

class TrialDeviceConnectTest : public ::testing::Test
{
protected:
    ~TrialDeviceConnectTest() override
    {
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        folder.deleteRecursively();
    }

    TrialDevice trial { 0.0 };
    ScopedNorvaneLookAndFeel lookAndFeel;
    LoopbackHttpServer server;
    juce::File folder { juce::File::createTempFile ("trial-connect") };
};

TEST_F (TrialDeviceConnectTest, ConnectBringsTheDeviceViewAndAfterARestartOneClickOnTheRememberedDeviceConnects)
{
    juce::String guid, name;
    {
        AppRun first (folder, server.baseUrl());
        DesktopMouse mouse (*first.viewer);
        EXPECT_EQ (first.viewer->getShownPage(), 0);
        ASSERT_TRUE (pumpUntil ([&] {
            return first.selector().getInputSelector().getText() == TrialDevice::portName
                && first.selector().getOutputSelector().getText() == TrialDevice::portName && first.selector().getConnectButton().isEnabled();
        }));
        EXPECT_EQ (first.remembered().getListBox().getNumRows(), 0);

        mouse.click (first.centreOf (first.selector().getConnectButton()));
        ASSERT_TRUE (first.connectedThrough (trial));
        EXPECT_NE (dynamic_cast<DeviceView*> (&first.viewer->getPage (1)), nullptr);
        const auto entry = first.remembered().getPrevious().getChild (0);
        ASSERT_TRUE (pumpUntil ([&] { return entry[IDs::guid].toString().isNotEmpty(); }));
        guid = entry[IDs::guid].toString();
        name = first.devices().getChild (0)[IDs::name].toString();
    }

    // The next run starts without a device node (its device was disconnected before the quit).
    AppRun second (folder, server.baseUrl());
    DesktopMouse mouse (*second.viewer);
    EXPECT_EQ (second.devices().getNumChildren(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return second.viewer->getShownPage() == 0 && second.remembered().getListBox().getNumRows() == 1; }));
    auto& list = second.remembered().getListBox();
    auto* row = dynamic_cast<PreviousConnectionComponent*> (list.getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getConnection()[IDs::guid].toString(), guid);
    EXPECT_EQ (row->getConnection()[IDs::name].toString(), name);
    EXPECT_TRUE (row->isShowing());
    EXPECT_TRUE (second.viewer->getLocalArea (row, row->getLocalBounds()).intersects (second.viewer->getLocalBounds()));

    // The connect page as the user sees it, with the pointer away from its rows.
    {
        ASSERT_TRUE (pumpUntil ([&] { return second.selector().getConnectButton().isEnabled(); }));
        const auto image = paintComponent (*second.viewer);
        saveSnapshot (image, "connect-page-trial");
    }

    mouse.click (second.viewer->getLocalPoint (row, juce::Point<int> (200, 40)));
    ASSERT_TRUE (second.connectedThrough (trial));
    EXPECT_FALSE (second.devices().getChild (0).hasProperty (IDs::osFile));
    EXPECT_TRUE (pumpUntil ([&] { return static_cast<bool> (row->getConnection()[IDs::connected]); }));
}
// The drop page as the real application holds it (the device view's first tab), painted before the
// trial device is connected and after; both pictures go to FERRIN_SNAPSHOT_DIR when it is set.
TEST_F (TrialDeviceConnectTest, TheDropPageAsksForADeviceAndThenListsTheTrialDevicesExtensions)
{
    AppRun run (folder, server.baseUrl());
    DesktopMouse mouse (*run.viewer);
    auto* view = dynamic_cast<DeviceView*> (&run.viewer->getPage (1));
    ASSERT_NE (view, nullptr);
    auto* drop = findChild<DropPage> (*view);
    ASSERT_NE (drop, nullptr);

    // Without a device the page viewer shows the connect page and the device view lays out no tab:
    // the drop page alone is drawn, at the size of the viewer's content.
    EXPECT_EQ (drop->getStatusText(), "Select a device to drop to");
    if (drop->getBounds().isEmpty())
        drop->setSize (run.viewer->getWidth(), 400);
    {
        // The page paints no background of its own: it is drawn over the window's.
        juce::Image image (juce::Image::ARGB, drop->getWidth(), drop->getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (view->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        g.drawImageAt (paintComponent (*drop), 0, 0);
        saveSnapshot (image, "drop-page-trial-no-device");
    }

    ASSERT_TRUE (pumpUntil ([&] { return run.selector().getConnectButton().isEnabled(); }));
    mouse.click (run.centreOf (run.selector().getConnectButton()));
    ASSERT_TRUE (run.connectedThrough (trial));
    ASSERT_EQ (&run.viewer->getPage (1), view);
    ASSERT_TRUE (pumpUntil ([&] { return drop->getStatusText().startsWith ("Drop files here\n("); }));
    // The device view slides in; the picture is taken once it stands still.
    ASSERT_TRUE (pumpUntil ([&] { return view->getX() == 0 && ! juce::Desktop::getInstance().getAnimator().isAnimating (view); }));
    EXPECT_TRUE (drop->isVisible() && ! drop->getBounds().isEmpty());
    EXPECT_TRUE (drop->getStatusText().endsWith (" .syx)")) << drop->getStatusText();
    saveSnapshot (paintComponent (*run.viewer), "drop-page-trial-device");
}
} // namespace
