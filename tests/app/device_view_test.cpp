/*
 * Builds a whole device view over a recording facade and a fake HTTP client and checks how it
 * answers changes of the state tree: the firmware warning strip, the overlay for unsupported
 * models, the layout, the stored scroll setting, the update button and the draggable bar. Tests
 * add or change a DEVICE node, then call settle to run the view's pending update, or pump messages
 * where the work comes from a click or another thread. make has to run before settle, since the
 * fixture starts without a view.
 */
#include <thread>

#include <gtest/gtest.h>

#include "shell_fixture.h"

#include "app/application_state.h"
#include "app/device_view.h"
#include "app/main_menu_component.h"
#include "app/page_viewer.h"
#include "explorers/ferrin_queue_list_box.h"
#include "explorers/label_separator_bar.h"
#include "state/identifiers.h"
#include "state/listing_cache.h"
#include "state/method_names.h"
#include "testing/device_registry_stand_in.h"
#include "testing/fake_http_client.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"

namespace
{
// The tests below expect the samples wording for product type 33 and the presets wording for 47.
const char* const samplesWording = "An older version of device firmware is installed which may corrupt your Samples. Please update your device!";
const char* const presetsWording = "An older version of device firmware is installed which may corrupt your presets. Please update your device!";

class DeviceViewTest : public ferrin::testing::LookAndFeelTest
{
protected:
    DeviceViewTest()
    {
        addStateTreeChildren (tree, nullptr);
        ferrin::testing::storeSettingsIn (settings, folder);
    }

    ~DeviceViewTest() override
    {
        // The view writes keep_active_in_view when it is destroyed, so it goes before the settings
        // folder does.
        view.reset();
        folder.deleteRecursively();
    }

    // Replaces the view and settles it. The new view is constructed before the old one is
    // destroyed, so a test that depends on what the old one saves must reset it first.
    DeviceView& make()
    {
        view = std::make_unique<DeviceView> (tree, api, cache, settings, checker);
        // Collects links in opened, so that no browser starts during the tests.
        view->openLink = [this] (const juce::String& link) {
            opened.add (link);
            return true;
        };
        view->setSize (1000, 700);
        settle();
        return *view;
    }

    // Runs the view's pending update at once, without the message loop; several tree changes
    // before it are handled in one update.
    void settle() { view->handleUpdateNowIfNeeded(); }

    juce::ValueTree devices() { return tree.getChildWithName (IDs::DEVICES); }

    juce::ValueTree addDevice (int productType)
    {
        juce::ValueTree device (IDs::DEVICE);
        device.setProperty (IDs::connected, true, nullptr);
        // 0 leaves the property out altogether, which is a different case from a stored 0: only
        // the stored one is logged as an unknown family.
        if (productType != 0)
            device.setProperty (IDs::productType, productType, nullptr);
        devices().appendChild (device, nullptr);
        return device;
    }

    juce::File folder { juce::File::createTempFile ("device-view") };
    juce::ValueTree tree { IDs::TREE };
    ferrin::testing::RecordingFacade api;
    ferrin::testing::DeviceRegistryStandIn registry;
    ListingCache cache { registry, tree.getChildWithName (IDs::DEVICES) };
    juce::ApplicationProperties settings;
    UpdateChecker checker { std::make_unique<ferrin::testing::FakeClient> (std::make_shared<ferrin::testing::FakeService>()) };
    std::unique_ptr<DeviceView> view;
    juce::StringArray opened;
};

TEST_F (DeviceViewTest, WarningStripByReadMethodsAndProductType)
{
    make();
    struct Case
    {
        int productType;
        std::vector<const juce::Identifier*> flags;
        bool shown;
        const char* wording;
    };
    // Each read method is judged by itself: its deprecated form without the current form shows the
    // strip. In the last row the raw pair is complete, but fsReadFile is absent, so the strip
    // still appears. Rows with no deprecated form stay without it.
    const Case cases[] = {
        { 47, { &IDs::fsReadFileDeprecated }, true, presetsWording },
        { 33, { &IDs::fsReadFileDeprecated }, true, samplesWording },
        { 33, { &IDs::fsRawReadFileDeprecated }, true, samplesWording },
        { 33, { &IDs::fsReadFileDeprecated, &IDs::fsReadFile }, false, nullptr },
        { 33, { &IDs::fsRawReadFileDeprecated, &IDs::fsRawReadFile }, false, nullptr },
        { 33, { &IDs::fsReadFile, &IDs::fsRawReadFile }, false, nullptr },
        { 33, {}, false, nullptr },
        { 33, { &IDs::fsRawReadFileDeprecated, &IDs::fsRawReadFile, &IDs::fsReadFileDeprecated }, true, samplesWording },
    };
    for (const auto& c : cases)
    {
        devices().removeAllChildren (nullptr);
        auto device = addDevice (c.productType);
        for (const auto* flag : c.flags)
            device.setProperty (*flag, true, nullptr);
        settle();
        auto& strip = view->getWarningStrip();
        EXPECT_EQ (strip.isVisible(), c.shown) << c.productType << " " << c.flags.size();
        if (! c.shown)
        {
            EXPECT_EQ (view->getHeader().getY(), 0);
            continue;
        }
        EXPECT_EQ (strip.getMessageLabel().getText(), c.wording);
        EXPECT_EQ (strip.getProductType(), c.productType);
        EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 0, 1000, 32));
        // Strip and header are 32 high each, so the header starts at 32 and the menu at 64.
        EXPECT_EQ (view->getHeader().getY(), 32);
        EXPECT_EQ (view->getMainMenu().getY(), 64);
    }

    devices().removeAllChildren (nullptr);
    settle();
    EXPECT_FALSE (view->getWarningStrip().isVisible());
}

TEST_F (DeviceViewTest, NotSupportedOverlayByProductType)
{
    ferrin::testing::ScopedLogCapture log;
    make();
    ASSERT_NE (view->getOverlay(), nullptr); // no device yet
    EXPECT_EQ (log.sink().count ("Family ID not found from product type: 0"), 0);

    struct Case
    {
        int productType;
        bool overlay;
    };
    for (const auto& c : { Case { 44, true }, Case { 0, true }, Case { 47, false }, Case { 33, false } })
    {
        devices().removeAllChildren (nullptr);
        auto device = addDevice (c.productType);
        device.setProperty (IDs::productType, c.productType, nullptr); // also 0: a model the table does not know
        device.setProperty (IDs::fsReadFileDeprecated, true, nullptr); // the overlay's top stays at 32 under the strip
        // Clears after the node is set up, so the count of 1 below belongs to the settle that
        // follows; the second update then brings it to 2.
        log.sink().clear();
        settle();
        EXPECT_EQ (view->getOverlay() != nullptr, c.overlay) << c.productType;
        if (! c.overlay)
            continue;
        EXPECT_EQ (log.sink().count ("Family ID not found from product type: " + std::to_string (c.productType)), 1);
        EXPECT_EQ (view->getOverlay()->getBounds(), juce::Rectangle<int> (0, 32, 1000, 668));
        EXPECT_TRUE (view->getOverlay()->isVisible());
        // The last child is drawn on top, so the overlay covers the other parts.
        EXPECT_EQ (view->getChildComponent (view->getNumChildComponents() - 1), view->getOverlay());

        // Each update logs again.
        device.setProperty (IDs::name, "again", nullptr);
        settle();
        EXPECT_EQ (log.sink().count ("Family ID not found from product type: " + std::to_string (c.productType)), 2);
    }
}

// A node added for a connection carries no product type until its device answers: the view waits
// for it without reporting an unknown family, and takes the notice away when it arrives.
TEST_F (DeviceViewTest, ANodeWaitingForItsProductTypeLogsNothing)
{
    ferrin::testing::ScopedLogCapture log;
    make();
    auto device = addDevice (0); // without the property
    settle();
    // The overlay is there already while the type is unknown; only the log message is held back.
    EXPECT_NE (view->getOverlay(), nullptr);
    EXPECT_EQ (log.sink().count ("Family ID not found from product type: 0"), 0);

    device.setProperty (IDs::productType, 24, nullptr);
    settle();
    EXPECT_EQ (view->getOverlay(), nullptr);
    EXPECT_EQ (log.sink().count ("Family ID not found from product type: 0"), 0);
}

TEST_F (DeviceViewTest, OverlayOkDropsTheDeviceAndOpensTheSupportPage)
{
    make();
    addDevice (44);
    settle();
    ASSERT_NE (view->getOverlay(), nullptr);
    // Relative to the overlay, with a 420 by 120 block centred in 1000 by 668: x is 290 + 170 =
    // 460 and y is 274 + 124 = 398.
    EXPECT_EQ (view->getOverlay()->okButton.getBounds(), juce::Rectangle<int> ((1000 - 420) / 2 + 170, (668 - 120) / 2 + 124, 80, 24));
    view->getOverlay()->okButton.triggerClick();
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return devices().getNumChildren() == 0 && ! opened.isEmpty(); }));
    EXPECT_EQ (opened, juce::StringArray { DeviceView::supportPageLink() });
    EXPECT_TRUE (DeviceView::supportPageLink().startsWith ("https://"));
}

TEST_F (DeviceViewTest, LayoutAtTheMinimumHeight)
{
    make();
    for (const auto withStrip : { false, true })
    {
        devices().removeAllChildren (nullptr);
        auto device = addDevice (33);
        if (withStrip)
            device.setProperty (IDs::fsReadFileDeprecated, true, nullptr);
        view->setSize (1000, 660);
        settle();
        // Header and menu take 64 and the strip 32 more. At 660 that leaves 564 with the strip;
        // less the 28 of the bar, 536 remain for page and queue, enough for their minimums of 240
        // and 40.
        const auto top = withStrip ? 96 : 64;
        auto& page = view->getPageViewer();
        auto& bar = view->getQueueHeaderBar();
        auto& queue = view->getQueueView();
        EXPECT_EQ (page.getY(), top) << withStrip;
        EXPECT_GE (page.getHeight(), 240);
        EXPECT_EQ (bar.getY(), page.getBottom());
        EXPECT_EQ (bar.getHeight(), 28);
        EXPECT_EQ (queue.getY(), bar.getBottom());
        EXPECT_GE (queue.getHeight(), 40);
        EXPECT_EQ (queue.getBottom(), 660);
        EXPECT_EQ (page.getWidth(), 1000);
        EXPECT_EQ (bar.labelText, "Ferrins");
    }
    // The update button stays hidden: nothing offers an update.
    EXPECT_FALSE (view->getUpdateButton().isVisible());
    EXPECT_EQ (view->getUpdateButton().getBounds(), juce::Rectangle<int> (130, 38, 108, 20));
}

TEST_F (DeviceViewTest, KeepActiveInViewIsReadAndWrittenBack)
{
    struct Case
    {
        juce::var stored;
        bool expected;
    };
    // The void row removes the key, which must read as true.
    for (const auto& c : { Case { juce::var(), true }, Case { false, false }, Case { true, true } })
    {
        if (c.stored.isVoid())
            settings.getUserSettings()->removeValue ("keep_active_in_view");
        else
            settings.getUserSettings()->setValue ("keep_active_in_view", c.stored);
        make();
        EXPECT_EQ (view->getQueueView().isKeepingActiveInView(), c.expected);
        EXPECT_EQ (view->getQueueHeaderBar().getAutoScrollButton().getToggleState(), c.expected);

        // The value in force when the view goes is saved.
        view->getKeepInView().setProperty (IDs::value, ! c.expected, nullptr);
        view.reset();
        // The default given here is the opposite of the value expected, so a key that was never
        // written fails the check.
        EXPECT_EQ (settings.getUserSettings()->getBoolValue ("keep_active_in_view", c.expected), ! c.expected);
    }
}

TEST_F (DeviceViewTest, PartsAreBuiltOnceAndFollowTheTree)
{
    make();
    // The pointer is taken before the device arrives and compared at the end, so a page rebuilt on
    // connection would be noticed.
    auto* dropPage = view->getPageViewer().getPage (1);
    addDevice (33);
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return view->getMainMenu().getButtons()[0]->isVisible(); }));
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return ! dropPage->getBounds().isEmpty(); }));
    EXPECT_EQ (dropPage->getBounds(), view->getPageViewer().getLocalBounds());
    EXPECT_EQ (view->getPageViewer().getPage (1), dropPage);
}
// The update checker tells its listeners on the check's own thread; the view takes the offer over
// on the message thread.
TEST_F (DeviceViewTest, AnOfferReportedOnTheChecksThreadShowsTheUpdateButton)
{
    make();
    EXPECT_FALSE (view->getUpdateButton().isVisible());
    // join ensures the call has returned before the message loop runs, and the button must then
    // appear through the pump, since components may only be changed on the message thread.
    std::thread ([this] { view->onUpdatesAvailable ({ "Ferrin", "9.9.9", "https://example.org/os.zip", "https://example.org/notes" }); }).join();
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return view->getUpdateButton().isVisible(); }));
    EXPECT_EQ (view->getUpdateButton().getButtonText(), "Update to 9.9.9");
}

TEST_F (DeviceViewTest, DraggingTheFerrinsBarMovesTheBoundary)
{
    make();
    addDevice (33);
    settle();
    auto& bar = view->getQueueHeaderBar();
    const auto barTop = bar.getY();
    const auto pageHeight = view->getPageViewer().getHeight();
    ferrin::testing::DesktopMouse mouse (*view);
    // The press lands 10 below the bar's top and that offset is kept while dragging: the pointer
    // ends at barTop - 20, so the bar ends at barTop - 30.
    mouse.press ({ 10, barTop + 10 });
    mouse.move ({ 10, barTop });
    mouse.move ({ 10, barTop - 20 });
    mouse.release ({ 10, barTop - 20 });
    EXPECT_EQ (bar.getY(), barTop - 30);
    EXPECT_EQ (view->getPageViewer().getHeight(), pageHeight - 30);
    // The queue takes up the height the page gives away: it starts under the moved bar and its
    // bottom stays at the view's edge.
    EXPECT_EQ (view->getQueueView().getY(), bar.getBottom());
    EXPECT_EQ (view->getQueueView().getBottom(), view->getHeight());
}
} // namespace
