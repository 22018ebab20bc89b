// The whole window at two screen sizes users have, 1280 x 720 and 2560 x 1440, over the trial
// device: the explore page with a selection in the device table and file names in Japanese,
// Chinese and Korean beside it, the "Remove files?" question over it, the project slots with one
// selected, and the connect page's remembered device after a replug. It checks that these stay
// whole in the real window and leaves their pictures in the snapshot folder (FERRIN_SNAPSHOT_DIR).
#include "app/device_view.h"
#include "explorers/machine_file_explorer_panel_component.h"
#include "explorers/project_backup.h"
#include "pages/connect/previous_connection_component.h"
#include "pages/explore/explorer_page.h"
#include "testing/log_capture.h"
#include "testing/loopback_http_server.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/scoped_look_and_feel.h"
#include "testing/ui/snapshot_folder.h"
#include "tests/app/app_run.h"

#include <gtest/gtest.h>

namespace
{
using namespace ferrin::testing;

// Waits for the question a key press asks and answers it with Cancel, after painting it.
class AlertCatcher : private juce::Timer
{
public:
    explicit AlertCatcher (std::function<void (juce::AlertWindow&)> onShownToUse) : onShown (std::move (onShownToUse)) { startTimer (10); }

    bool caught = false;

private:
    void timerCallback() override
    {
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (alert == nullptr || ! alert->isShowing())
            return;
        stopTimer();
        caught = true;
        onShown (*alert);
        alert->exitModalState (0);
    }

    std::function<void (juce::AlertWindow&)> onShown;
};

class WindowPictures : public ::testing::TestWithParam<juce::Point<int>>
{
protected:
    ~WindowPictures() override
    {
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        folder.deleteRecursively();
        names.deleteRecursively();
    }

    juce::String pictureName (const juce::String& what) const
    {
        return "window-" + what + "-" + juce::String (GetParam().x) + "x" + juce::String (GetParam().y);
    }

    void keep (juce::Component& window, const juce::String& what) { EXPECT_TRUE (saveSnapshot (paintComponent (window), pictureName (what))); }

    static bool stillMoving (juce::Component& c) { return juce::Desktop::getInstance().getAnimator().isAnimating (&c); }

    // Visible in the window (which is painted, not shown on a screen).
    static bool inView (juce::Component& c, juce::Component& window)
    {
        for (auto* p = &c; p != nullptr && p != &window; p = p->getParentComponent())
            if (! p->isVisible() || p->getBounds().isEmpty())
                return false;
        return true;
    }

    TrialDevice trial { 0.0 };
    ScopedNorvaneLookAndFeel lookAndFeel;
    LoopbackHttpServer server;
    ScopedLogCapture log;
    juce::File folder { juce::File::createTempFile ("window-pictures") };
    juce::File names { juce::File::createTempFile ("names") };
};

TEST_P (WindowPictures, ExplorePageAlertSlotsAndTheRememberedDeviceAfterAReplug)
{
    names.createDirectory();
    juce::StringArray fileNames;
    for (auto* utf8 : { "\xe3\x82\xb5\xe3\x83\xb3\xe3\x83\x97\xe3\x83\xab \xe3\x82\xad\xe3\x83\x83\xe3\x82\xaf.wav", // Japanese
                        "\xe4\xb8\xad\xe6\x96\x87\xe9\x87\x87\xe6\xa0\xb7.wav",                                      // Chinese
                        "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xec\x83\x98\xed\x94\x8c.wav",                         // Korean
                        "Pad \xe2\x99\xab.wav" })                                                                    // a symbol
        fileNames.add (juce::String::fromUTF8 (utf8));
    for (const auto& name : fileNames)
        ASSERT_TRUE (names.getChildFile (name).replaceWithText ("RIFF"));

    AppRun run (folder, server.baseUrl(), GetParam());
    ASSERT_TRUE (pumpUntil ([&] { return run.selector().getConnectButton().isEnabled(); }));
    run.selector().getConnectButton().triggerClick();
    ASSERT_TRUE (run.connectedThrough (trial));
    auto* view = dynamic_cast<DeviceView*> (&run.viewer->getPage (1));
    ASSERT_NE (view, nullptr);

    // The explore page: names the embedded faces lack on the computer side, the device's samples
    // with every row selected on the other.
    run.tree.getChildWithName (IDs::CURRENTPAGE).setProperty (IDs::page, 2, nullptr);
    auto* page = findChild<ExplorerPage> (*view);
    ASSERT_NE (page, nullptr);
    auto* browser = page->getColumn (0).getComputerBrowser();
    ASSERT_NE (browser, nullptr);
    browser->setRoot (names);
    ASSERT_TRUE (pumpUntil ([&] { return ! browser->getListing().isStillLoading() && browser->getTable().getShownRowCount() == fileNames.size(); }));
    auto& samples = dynamic_cast<MachineFileExplorerPanelComponent&> (page->getColumn (1).getPanels().getMachinePanel());
    auto& table = samples.getTable();
    ASSERT_TRUE (pumpUntil ([&] { return inView (*page, *run.viewer) && table.getNumRows() >= 4 && ! stillMoving (*view) && ! stillMoving (*page); }));
    table.selectRangeOfRows (0, table.getNumRows() - 1);
    const auto counterText = juce::String (table.getNumRows()) + " items selected of " + juce::String (table.getNumRows());
    ASSERT_TRUE (pumpUntil ([&] { return samples.getItemCountLabel().getText() == counterText; }));
    EXPECT_GE (samples.getItemCountLabel().getX(), table.getX() + table.getHeader().getTotalWidth()) << "the counter right of the headings";
    EXPECT_LE (table.getHeader().getTotalWidth(), table.getWidth());
    keep (*run.viewer, "explore-samples");

    // Delete asks; the question is drawn over the window, as the user sees it.
    juce::Image windowWithAlert;
    AlertCatcher catcher ([&] (juce::AlertWindow& alert) {
        windowWithAlert = paintComponent (*run.viewer);
        juce::Graphics g (windowWithAlert);
        const auto area = alert.getLocalBounds().withCentre (windowWithAlert.getBounds().getCentre());
        g.drawImageAt (paintComponent (alert), area.getX(), area.getY());
    });
    table.deleteKeyPressed (0); // as the Delete key does; returns once the question is answered
    ASSERT_TRUE (catcher.caught);
    EXPECT_TRUE (saveSnapshot (windowWithAlert, pictureName ("remove-files-alert")));

    // The project slots, one of them selected.
    page->getDataSourceSelector().setSelectedId (3, juce::sendNotificationSync);
    auto& projects = dynamic_cast<ProjectBackup&> (page->getColumn (1).getPanels().getProjectPanel());
    ASSERT_TRUE (pumpUntil ([&] { return inView (projects, *run.viewer) && projects.list.getNumRows() >= 5 && ! page->isUpdatePending(); }));
    projects.list.selectRow (3);
    keep (*run.viewer, "explore-projects");

    // Unplugged and plugged back: the connect page lists the remembered device with its picture.
    trial.unplug();
    ASSERT_TRUE (pumpUntil ([&] { return run.viewer->getShownPage() == 0 && run.devices().getNumChildren() == 0; }));
    trial.plugIn();
    auto& remembered = run.remembered().getListBox();
    const auto rowWithPicture = [&] {
        auto* row = dynamic_cast<PreviousConnectionComponent*> (remembered.getComponentForRowNumber (0));
        return row != nullptr && remembered.getNumRows() == 1 && row->getDevicePicture().hasPicture();
    };
    ASSERT_TRUE (pumpUntil (rowWithPicture));
    ASSERT_TRUE (pumpUntil ([&] { return ! stillMoving (run.viewer->getPage (0)) && run.selector().getConnectButton().isEnabled(); }));
    keep (*run.viewer, "connect-after-replug");

    EXPECT_EQ (log.count ("Family ID not found from product type: 0"), 0);
}

INSTANTIATE_TEST_SUITE_P (ScreenSizes, WindowPictures, ::testing::Values (juce::Point<int> (1280, 720), juce::Point<int> (2560, 1440)),
                          [] (const auto& size) { return std::to_string (size.param.x) + "x" + std::to_string (size.param.y); });
} // namespace
