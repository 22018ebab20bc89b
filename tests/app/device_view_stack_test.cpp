// The application's page viewer with its real device view, over the simulated device: connecting
// slides the device view in with the device's name, OS version and free storage.
#include <gtest/gtest.h>

#include "shell_fixture.h"

#include "app/application_state.h"
#include "app/device_view.h"
#include "app/main_menu_component.h"
#include "app/main_page_viewer.h"
#include "state/device_poller.h"
#include "state/identifiers.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"
#include "testing/ui/drag_host_window.h"
#include "testing/ui/look_and_feel_test.h"

namespace
{
using ferrin::testing::pumpUntil;

class DeviceViewOverSimulator : public ferrin::testing::LookAndFeelTest
{
protected:
    DeviceViewOverSimulator()
    {
        addStateTreeChildren (tree, nullptr);
        // The viewer must watch the same DEVICES node that the stack fills, so the empty one is
        // swapped for it. It goes in at index 0, the place DEVICES has in the tree.
        tree.removeChild (tree.getChildWithName (IDs::DEVICES), nullptr);
        tree.addChild (stack.devices, 0, nullptr);
        ferrin::testing::storeSettingsIn (settings, folder);
    }

    ~DeviceViewOverSimulator() override
    {
        // The window holds the viewer, so it goes first; both are gone before the settings folder
        // is deleted.
        window.reset();
        viewer.reset();
        folder.deleteRecursively();
    }

    juce::File folder { juce::File::createTempFile ("device-view-stack") };
    ferrin::testing::JobStack stack;
    juce::ValueTree tree { IDs::TREE };
    DevicePoller poller;
    juce::ApplicationProperties settings;
    std::unique_ptr<MainPageViewer> viewer;
    std::unique_ptr<ferrin::testing::DragHostWindow> window;
};

TEST_F (DeviceViewOverSimulator, ConnectingSlidesTheDeviceViewInWithTheDevicesFigures)
{
    // The viewer and its window exist before the device connects, so the slide is triggered by the
    // connection itself.
    viewer = std::make_unique<MainPageViewer> (tree, *stack.api, poller, stack.cache, settings, true);
    viewer->setSize (1000, 700);
    window = std::make_unique<ferrin::testing::DragHostWindow> (*viewer);
    auto* view = dynamic_cast<DeviceView*> (&viewer->getPage (1));
    ASSERT_NE (view, nullptr);

    ASSERT_NE (stack.connectSimulator(), 0);
    // A reference, so each pass of the wait below reads the header's current values.
    const auto& shown = view->getHeader().getShown();
    // The figures arrive from the device at their own pace and the page moves over time, so the
    // wait needs all three texts, the page at x 0 and its animation finished.
    ASSERT_TRUE (pumpUntil ([&] {
        return shown.name.isNotEmpty() && shown.osVersion.isNotEmpty() && shown.freePercentageText.isNotEmpty()
            && viewer->getPage (1).getX() == 0 && ! juce::Desktop::getInstance().getAnimator().isAnimating (&viewer->getPage (1));
    }));
    const auto device = stack.devices.getChild (0);
    EXPECT_EQ (shown.name, device[IDs::name].toString());
    EXPECT_EQ (shown.osVersion, device[IDs::osVersion].toString());
    EXPECT_TRUE (shown.freePercentageText.endsWith ("% Free"));
    EXPECT_EQ (shown.freeSizeText, juce::File::descriptionOfSizeInBytes (device[IDs::storageFreeBytes]));
    EXPECT_EQ (view->getOverlay(), nullptr);
    // The menu button can appear later than the figures, hence a wait of its own.
    ASSERT_TRUE (pumpUntil ([&] { return view->getMainMenu().getButtons()[1]->isVisible(); }));
    EXPECT_EQ (static_cast<int> (tree.getChildWithName (IDs::CURRENTPAGE)[IDs::page]), 1);

    // The back arrow returns to the connect page and drops the device.
    view->getHeader().getBackArrow().triggerClick();
    // The click is handled through the message queue, so the removal is waited for before the page
    // is read.
    ASSERT_TRUE (pumpUntil ([&] { return stack.devices.getNumChildren() == 0; }));
    EXPECT_EQ (static_cast<int> (tree.getChildWithName (IDs::MAINVIEW)[IDs::page]), 0);
}
} // namespace
