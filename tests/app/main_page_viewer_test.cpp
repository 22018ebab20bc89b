/*
 * Drives the main page viewer through the MAINVIEW page number and the device list, and checks
 * where the connect page, the device view, the footer and the legacy page end up. Connecting a
 * device selects page 1 and losing it selects page 0; the number changes at once, while the pages
 * slide there under the animator. Tests therefore check the number and the start of a slide
 * directly, then pump messages until the pages have arrived.
 */
#include "shell_fixture.h"

#include "testing/log_capture.h"
#include "testing/recording_facade.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/drag_host_window.h"
#include "testing/ui/find_child.h"

using namespace ferrin::testing;

namespace
{
class MainPageViewerTest : public ::testing::Test
{
protected:
    // At 800 x 540 the footer takes the lowest 40, which leaves each page 800 x 500.
    MainPageViewerTest()
    {
        viewer.setSize (800, 540);
        window = std::make_unique<DragHostWindow> (viewer);
    }

    ~MainPageViewerTest() override { window.reset(); }

    juce::Component& connectPage() { return viewer.getPage (0); }
    juce::Component& deviceView() { return viewer.getPage (1); }
    juce::ValueTree mainView() { return services.tree.getChildWithName (IDs::MAINVIEW); }

    static bool sliding (juce::Component& page) { return juce::Desktop::getInstance().getAnimator().isAnimating (&page); }

    // Both pages stand where the requested page puts them, no slide is running, and only the page in
    // view is visible (the keyboard reaches no control of the other).
    bool settledOn (int page)
    {
        const auto w = viewer.getWidth();
        const auto h = viewer.getHeight() - MainPageViewer::footerHeight;
        // With pages of 800 x 500, page 0 wants the connect page at x 0 and the device view at x
        // 800; page 1 wants them at -800 and 0.
        const juce::Rectangle<int> inView { 0, 0, w, h };
        const auto connectBounds = page == 0 ? inView : inView.translated (-w, 0);
        const auto deviceBounds = page == 1 ? inView : inView.translated (w, 0);
        return ! sliding (connectPage()) && ! sliding (deviceView()) && connectPage().getBounds() == connectBounds
            && deviceView().getBounds() == deviceBounds && connectPage().isVisible() == (page == 0) && deviceView().isVisible() == (page == 1);
    }

    // Not connected yet, so that a test can set the flag while the device is in the list and the
    // viewer sees that change by itself.
    juce::ValueTree addDevice()
    {
        juce::ValueTree device (IDs::DEVICE, { { IDs::transportProtocol, "MIDI" } });
        services.devices().appendChild (device, nullptr);
        return device;
    }

    ShellServices services;
    // Declared before viewer, whose page factory gets its address and counts through it.
    int legacyPagesMade = 0;
    MainPageViewer viewer { services.tree, services.api, services.poller, services.listingCache, services.settings, true,
                            std::make_unique<StubPageFactory> (&legacyPagesMade) };
    std::unique_ptr<DragHostWindow> window;
};

TEST_F (MainPageViewerTest, StartsOnTheConnectPageWithTheDeviceViewWaitingOnTheRight)
{
    ASSERT_TRUE (mainView().isValid());
    EXPECT_EQ ((int) mainView()[IDs::page], 0);
    EXPECT_TRUE (settledOn (0));
    EXPECT_EQ (viewer.getFooter().getBounds(), juce::Rectangle<int> (0, 500, 800, 40));
    EXPECT_EQ (viewer.getIndexOfChildComponent (&viewer.getFooter()), 2);
}

TEST_F (MainPageViewerTest, TooltipsArePolledForOnlyWhileThePointerIsOverTheWindow)
{
    const auto tooltipWindows = [&] { return countChildren<juce::TooltipWindow> (viewer); };
    // An idle window with the pointer elsewhere has no tooltip window polling the pointer.
    EXPECT_EQ (tooltipWindows(), 0);

    auto* peer = viewer.getPeer();
    ASSERT_NE (peer, nullptr);
    auto time = juce::Time::currentTimeMillis();
    // Moves go in through the window's peer, so the position is converted from the viewer to the
    // window first. Each event is stamped 10 ms after the one before, which keeps their times in
    // order.
    const auto moveTo = [&] (juce::Point<int> inViewer) {
        const auto inWindow = peer->getComponent().getLocalPoint (&viewer, inViewer);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow.toFloat(), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 10);
    };
    moveTo ({ 400, 200 });
    ASSERT_TRUE (pumpUntil ([&] { return tooltipWindows() == 1; }));
    EXPECT_NE (viewer.getTooltips().getTooltipWindow(), nullptr);
    moveTo ({ -100, -100 });
    ASSERT_TRUE (pumpUntil ([&] { return tooltipWindows() == 0; }));
}

TEST_F (MainPageViewerTest, AConnectedDeviceSlidesTheDeviceViewInAndBackOut)
{
    auto device = addDevice();
    device.setProperty (IDs::connected, true, nullptr);
    // Nothing is pumped before these two checks: the page number changes and the slide starts
    // within setProperty itself.
    EXPECT_EQ ((int) mainView()[IDs::page], 1);
    EXPECT_TRUE (sliding (deviceView()));
    EXPECT_TRUE (pumpUntil ([&] { return settledOn (1); }));

    device.setProperty (IDs::connected, false, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return settledOn (0); }));

    device.setProperty (IDs::connected, true, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return settledOn (1); }));
    // Removed while still connected, so the viewer has to go back on the removal alone, with no
    // disconnect before it.
    services.devices().removeChild (device, nullptr);
    EXPECT_EQ ((int) mainView()[IDs::page], 0);
    EXPECT_TRUE (pumpUntil ([&] { return settledOn (0); }));
}

// What the drops made in the device view are still planning ends when the view closes (the back
// arrow removes the device) and when the device disconnects; a connect ends nothing.
TEST (MainPageViewerPlanningTest, ClosingTheDeviceViewOrADisconnectEndsThePlanning)
{
    ShellServices services;
    RecordingFacade api;
    MainPageViewer viewer { services.tree, api, services.poller, services.listingCache, services.settings, true, std::make_unique<StubPageFactory>() };
    juce::ValueTree device (IDs::DEVICE, { { IDs::transportProtocol, "MIDI" } });
    services.devices().appendChild (device, nullptr);

    device.setProperty (IDs::connected, true, nullptr);
    EXPECT_EQ (api.calls, juce::StringArray());
    device.setProperty (IDs::connected, false, nullptr);
    EXPECT_EQ (api.calls, juce::StringArray { "endPlanning" });

    device.setProperty (IDs::connected, true, nullptr);
    services.devices().removeChild (device, nullptr);
    // The list keeps growing: the first entry is from the disconnect, the connect after it added
    // none, and removing the connected device added the second.
    EXPECT_EQ (api.calls, juce::StringArray ({ "endPlanning", "endPlanning" }));
}

TEST_F (MainPageViewerTest, TheCurrentPageAgainDoesNotSlide)
{
    mainView().setProperty (IDs::page, 1, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return settledOn (1); }));
    mainView().setProperty (IDs::page, 0, nullptr);
    mainView().setProperty (IDs::page, 1, nullptr); // back before the slide ends
    ASSERT_TRUE (pumpUntil ([&] { return settledOn (1); }));

    // Writing 1 over 1 would notify nobody, as a value tree reports only real changes. The detour
    // over 2 makes the 1 arrive as a change while page 1 is already in view.
    mainView().setProperty (IDs::page, 2, nullptr);
    mainView().setProperty (IDs::page, 1, nullptr);
    EXPECT_FALSE (sliding (connectPage()) || sliding (deviceView()));
}

TEST_F (MainPageViewerTest, AnOutOfRangePageIsLoggedAndMovesNothing)
{
    ScopedLogCapture log;
    mainView().setProperty (IDs::page, 3, nullptr);
    EXPECT_TRUE (log.contains (spdlog::level::err, "Attempted to select MainView Page 3, but it's out of range."));
    // The refused number does not become the requested page, by which a resize places the pages.
    EXPECT_EQ (viewer.getRequestedPage(), 0);
    EXPECT_FALSE (sliding (connectPage()) || sliding (deviceView()));
    EXPECT_TRUE (settledOn (0));
}

TEST_F (MainPageViewerTest, PageFivePutsTheLegacyPageOverEverythingOnce)
{
    mainView().setProperty (IDs::page, 5, nullptr);
    auto* legacy = viewer.getLegacyPage();
    ASSERT_NE (legacy, nullptr);
    // The whole viewer, footer included, while the two other pages end above the footer.
    EXPECT_EQ (legacy->getBounds(), viewer.getLocalBounds());
    // Above the pages and the footer (only the tooltip window, always on top, may be above it).
    const auto onTop = [&] { return viewer.getIndexOfChildComponent (legacy) > viewer.getIndexOfChildComponent (&viewer.getFooter()); };
    EXPECT_TRUE (onTop());
    EXPECT_TRUE (legacy->isVisible());
    EXPECT_EQ (viewer.getShownPage(), 0);

    // Left (as the page does itself) and asked for again: the same page, on top again.
    legacy->setVisible (false);
    // Back to 0 first, or the second 5 would be no change and reach no listener. The footer is
    // then raised over the legacy page, so that the second request has to bring it to the front
    // again.
    mainView().setProperty (IDs::page, 0, nullptr);
    viewer.getFooter().toFront (false);
    mainView().setProperty (IDs::page, 5, nullptr);
    EXPECT_EQ (viewer.getLegacyPage(), legacy);
    EXPECT_EQ (legacyPagesMade, 1);
    EXPECT_TRUE (legacy->isVisible());
    EXPECT_TRUE (onTop());

    window->setSize (900, 700);
    EXPECT_EQ (legacy->getBounds(), juce::Rectangle<int> (0, 0, 900, 700));
}

TEST_F (MainPageViewerTest, AResizeDuringASlidePlacesBothPagesByTheRequestedPage)
{
    for (int page : { 1, 0 })
    {
        mainView().setProperty (IDs::page, page, nullptr);
        ASSERT_TRUE (sliding (viewer.getPage (page)));
        // The running slide was aimed at the old size. Both pages must now end at 1000 x 600, with
        // the one out of view 1000 to the side and not 800.
        window->setSize (1000, 640);
        EXPECT_TRUE (pumpUntil ([&] { return settledOn (page); })) << page;
        EXPECT_EQ (viewer.getPage (page).getWidth(), 1000);
        window->setSize (800, 540);
    }
}

TEST_F (MainPageViewerTest, TheScreenshotKeyWritesAWidePngWithoutTheVersionLabel)
{
    // The screenshot goes to the Documents folder of HOME, which a fresh home lacks.
    const auto home = services.folder.getChildFile ("home");
    home.createDirectory();
    // Both variables belong to the whole process, so the old values are kept to be put back for
    // later tests.
    const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const auto previousDocuments = juce::SystemStats::getEnvironmentVariable ("XDG_DOCUMENTS_DIR", {});
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_DOCUMENTS_DIR");

    // Short, so that the 4500-pixel image is quick to encode.
    window->setSize (800, 160);
    auto* label = &viewer.getFooter().getVersionLabel();
    // The label is visible again once the key press has returned, so it takes a listener to catch
    // that it was hidden in between.
    bool labelHiddenWhilePainting = false;
    struct LabelWatch : juce::ComponentListener
    {
        bool* hidden;
        void componentVisibilityChanged (juce::Component& c) override
        {
            if (! c.isVisible())
                *hidden = true;
        }
    } watch;
    watch.hidden = &labelHiddenWhilePainting;
    label->addComponentListener (&watch);

    ASSERT_TRUE (giveFocus (viewer));
    const auto ctrlLeft = juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier, 0);
    // Without Shift the viewer leaves the key unused, so Ctrl+Left stays free for others.
    EXPECT_FALSE (pressKey (viewer, ctrlLeft));
    const auto screenshotKey = juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);
    EXPECT_TRUE (pressKey (viewer, screenshotKey));
    // The watch is a local of this test while the label lives on in the fixture, so it must not
    // stay registered.
    label->removeComponentListener (&watch);

    // Looked up while HOME still points to the temporary home; once the old value is back, the
    // path would be another.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto file = documents.getChildFile ("FERRIN SCREENSHOT.png");
    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    if (previousDocuments.isNotEmpty())
        ::setenv ("XDG_DOCUMENTS_DIR", previousDocuments.toRawUTF8(), 1);

    EXPECT_TRUE (documents.isAChildOf (home));
    ASSERT_TRUE (file.existsAsFile());
    const auto image = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (image.getWidth(), 4500);
    // The viewer's 800 x 160 scaled by 4500 / 800 = 5.625 gives 900 rows; one more or less allows
    // for rounding.
    EXPECT_NEAR (image.getHeight(), 4500 * 160 / 800, 1);
    EXPECT_TRUE (labelHiddenWhilePainting);
    EXPECT_TRUE (label->isVisible());
}
} // namespace
