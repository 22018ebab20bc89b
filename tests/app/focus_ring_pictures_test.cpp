// The keyboard focus ring around the controls whose text starts at their edge - the switch "Check
// online for new versions of Ferrin", the link to the SYSEX page, the computer browser's path box -
// and a computer file whose name holds a newline and a tab, in the whole window at 800 x 600 and
// 1280 x 720. The ring lies outside each control, the name is drawn with escapes, and the pictures
// are left in the snapshot folder (FERRIN_SNAPSHOT_DIR) to be looked at.
#include "app/device_view.h"
#include "pages/explore/explorer_page.h"
#include "testing/log_capture.h"
#include "testing/loopback_http_server.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/recording_graphics_context.h"
#include "testing/ui/scoped_look_and_feel.h"
#include "testing/ui/snapshot_folder.h"
#include "tests/app/app_run.h"
#include "ui/look_and_feel_norvane.h"

#include <gtest/gtest.h>

namespace
{
using namespace ferrin::testing;

class FocusRingPictures : public ::testing::TestWithParam<juce::Point<int>>
{
protected:
    ~FocusRingPictures() override
    {
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        folder.deleteRecursively();
        names.deleteRecursively();
    }

    juce::String pictureName (const juce::String& what) const
    {
        return "focus-ring-" + what + "-" + juce::String (GetParam().x) + "x" + juce::String (GetParam().y);
    }

    // Focuses the control as the keyboard would (not by a click), waits for the ring to follow it,
    // checks that the ring lies around it and keeps a picture of the window.
    void ringAndKeep (AppRun& run, juce::Component& control, const juce::String& what)
    {
        SCOPED_TRACE (what);
        // A combo box takes its hue's colour at its first paint, and a new colour rebuilds its text
        // label, which takes the focus along: painted once before, as on screen.
        paintComponent (*run.viewer);
        // An editable path box hands the focus to its text.
        ASSERT_TRUE (pumpUntil ([&] {
            if (! control.hasKeyboardFocus (true))
                control.grabKeyboardFocus();
            return control.hasKeyboardFocus (true);
        }));
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const auto around = run.viewer->getLocalArea (focused, focused->getLocalBounds()).expanded (KeyboardFocusRing::ringThickness);
        const auto& ring = run.viewer->getFocusRing();
        // The ring follows the focus through a posted message.
        EXPECT_TRUE (pumpUntil ([&] { return ring.getRingArea() == around; })) << ring.getRingArea().toString() << " " << around.toString();
        // Drawn along the inside of that area, just outside the control.
        const auto ringColour = LookAndFeelNorvane::makeDefaultColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText);
        juce::Image picture;
        EXPECT_TRUE (pumpUntil ([&] {
            picture = paintComponent (*run.viewer);
            return picture.getPixelAt (around.getX() + 1, around.getCentreY()) == ringColour
                && picture.getPixelAt (around.getCentreX(), around.getY() + 1) == ringColour;
        }));
        EXPECT_TRUE (saveSnapshot (picture, pictureName (what)));
    }

    static bool stillMoving (juce::Component& c) { return juce::Desktop::getInstance().getAnimator().isAnimating (&c); }

    TrialDevice trial { 0.0 };
    ScopedNorvaneLookAndFeel lookAndFeel;
    LoopbackHttpServer server;
    ScopedLogCapture log;
    juce::File folder { juce::File::createTempFile ("ring-pictures") };
    juce::File names { juce::File::createTempFile ("names") };
};

TEST_P (FocusRingPictures, AroundTheSwitchTheLinkAndThePathBoxAndANameWithANewlineAndATab)
{
    names.createDirectory();
    const juce::String oddName ("two\nlines\tand a tab.wav");
    ASSERT_TRUE (names.getChildFile (oddName).replaceWithText ("RIFF"));

    AppRun run (folder, server.baseUrl(), GetParam());
    run.viewer->addToDesktop (0);
    run.viewer->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return run.selector().getConnectButton().isEnabled(); }));
    ASSERT_TRUE (pumpUntil ([&] { return ! stillMoving (run.viewer->getPage (0)); }));
    ringAndKeep (run, run.connectPage().getUpdateSwitch(), "update-switch");
    ringAndKeep (run, run.connectPage().getSysexLink(), "sysex-link");

    run.selector().getConnectButton().triggerClick();
    ASSERT_TRUE (run.connectedThrough (trial));
    auto* view = dynamic_cast<DeviceView*> (&run.viewer->getPage (1));
    ASSERT_NE (view, nullptr);
    run.tree.getChildWithName (IDs::CURRENTPAGE).setProperty (IDs::page, 2, nullptr);
    auto* page = findChild<ExplorerPage> (*view);
    ASSERT_NE (page, nullptr);
    auto* browser = page->getColumn (0).getComputerBrowser();
    ASSERT_NE (browser, nullptr);
    browser->setRoot (names);
    ASSERT_TRUE (pumpUntil ([&] {
        return ! browser->getListing().isStillLoading() && browser->getTable().getShownRowCount() == 1 && ! stillMoving (*view)
            && ! stillMoving (*page) && browser->isShowing();
    }));

    // The name's row: the newline and the tab as escapes, on one line.
    const auto drawn = recordPainting (browser->getTable());
    EXPECT_TRUE (drawn->findTextRun ("two\\nlines\\tand a tab.wav").has_value());
    ringAndKeep (run, browser->getPathBox(), "path-box-and-odd-name");
    run.viewer->removeFromDesktop();
}

INSTANTIATE_TEST_SUITE_P (ScreenSizes, FocusRingPictures, ::testing::Values (juce::Point<int> (800, 600), juce::Point<int> (1280, 720)),
                          [] (const auto& size) { return std::to_string (size.param.x) + "x" + std::to_string (size.param.y); });
} // namespace
