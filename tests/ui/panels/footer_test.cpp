// The footer, its logo and the About box: layout, drawing, where clicks lead, the About dialog.
#include "services/url_launcher.h"
#include "testing/message_pump.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/panels/about_box_component.h"
#include "ui/panels/footer_component.h"
#include "ui/panels/maker_web_site.h"

namespace
{
using ferrin::testing::DesktopMouse;
using ferrin::testing::LookAndFeelTest;
using ferrin::testing::pumpUntil;
using ferrin::testing::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;

// What a component's own paint routine draws, without its children.
std::unique_ptr<RecordingGraphicsContext> recordOwnPainting (juce::Component& component)
{
    auto recording = std::make_unique<RecordingGraphicsContext> (component.getLocalBounds());
    // The Graphics object draws into the recording by reference, so the recording has to outlive
    // it. It does: g ends with this function, while the recording is handed to the caller.
    juce::Graphics g (*recording);
    component.paint (g);
    return recording;
}

// The union of every fill after the first one (the background), glyphs excluded.
juce::Rectangle<float> boundsOfFillsAfterBackground (const RecordingGraphicsContext& recording)
{
    const auto fills = recording.fills();
    // Stays empty when the component draws nothing beyond its background.
    juce::Rectangle<float> bounds;

    for (size_t i = 1; i < fills.size(); ++i)
        bounds = bounds.isEmpty() ? fills[i].bounds : bounds.getUnion (fills[i].bounds);

    return bounds;
}

using Footer = LookAndFeelTest;

TEST (MakerWebSite, LinksThatAShellWouldReadAreNeverOpened)
{
    // Refused by UrlLauncher's rule before any program starts.
    for (const auto* link : { "https://example.com/$(touch /tmp/ferrin-opened)", "https://example.com/`id`", "http://example.com/",
                              "file:///etc/passwd", "https://example.com/a;b" })
        EXPECT_FALSE (openInDefaultBrowser (juce::URL (link))) << link;
}

TEST_F (Footer, LayoutAtOneThousandPixelsAndBelowOneHundred)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> label, logo;
    };

    // At 1000 x 30 the logo ends at 862 + 130 = 992, 8 pixels short of the right edge, and 2
    // pixels are kept above and below, which leaves 26. At 300 the label keeps its 160 pixels and
    // the logo has no width. At 99 the label's x of 108 is already past the edge, so its width is
    // 0 too. The x of a part without width is still fixed here.
    const Case cases[] {
        { 1000, { 108, 2, 160, 26 }, { 862, 2, 130, 26 } },
        { 300, { 108, 2, 160, 26 }, { 292, 2, 0, 26 } },
        { 99, { 108, 2, 0, 26 }, { 111, 2, 0, 26 } },
        { 20, { 108, 2, 0, 26 }, { 32, 2, 0, 26 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        FooterComponent footer;
        footer.setSize (c.width, 30);
        EXPECT_EQ (footer.getVersionLabel().getBounds(), c.label);
        EXPECT_EQ (footer.getLogo().getBounds(), c.logo);
        // The icon follows the logo's size, also when the logo has no width.
        EXPECT_EQ (footer.getLogo().getIcon().getBounds(), footer.getLogo().getLocalBounds());
    }
}

TEST_F (Footer, VersionLabelAndLogoParts)
{
    FooterComponent footer;
    const auto& label = footer.getVersionLabel();

    EXPECT_EQ (label.getText(), "Version: 1.10.4");
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (label.findColour (0x200110e), juce::Colour (0xff646464));
    // The child order is fixed: the label first, then the logo, which therefore lies above it.
    EXPECT_EQ (footer.getChildComponent (0), &label);
    EXPECT_EQ (footer.getChildComponent (1), &footer.getLogo());
    // Both flags start as true, so the checks below pass only if the call really sets them to
    // false. With clicks turned off for the logo and its children, a click on the logo reaches the
    // footer, which decides where it leads.
    bool logoTakesClicks = true, logoChildrenTakeClicks = true;
    footer.getLogo().getInterceptsMouseClicks (logoTakesClicks, logoChildrenTakeClicks);
    EXPECT_FALSE (logoTakesClicks);
    EXPECT_FALSE (logoChildrenTakeClicks);
    EXPECT_EQ (footer.getLogo().getUrl().toString (true), getMakerWebSite().toString (true));
    // The site's address has to pass the launcher's own rule, because a link that fails it is
    // refused and the logo would then open nothing.
    EXPECT_TRUE (UrlLauncher::isAcceptable (getMakerWebSite().toString (true)));
    EXPECT_TRUE (footer.getLogo().getIcon().hasPicture());
}

TEST_F (Footer, IconAndNameAreDrawnAtEveryWidth)
{
    struct Case
    {
        int width, height;
        // Worked for 1000 x 30: x is (38 - 4 - 22) / 2 + 2 = 8 and y is (30 - 4 - 22) / 2 + 2 = 4.
        // The other widths are above 38 as well, so x stays 8 and only y changes with the height:
        // 2 at 26 and 9 at 40.
        juce::Rectangle<float> iconSquare;
    };

    // The square's x is (max (min (W, 38) - 4, 0) - 22) / 2 + 2, its y (max (H - 4, 0) - 22) / 2 + 2.
    const Case cases[] {
        { 1000, 30, { 8.0f, 4.0f, 22.0f, 22.0f } },
        { 80, 26, { 8.0f, 2.0f, 22.0f, 22.0f } },
        { 60, 40, { 8.0f, 9.0f, 22.0f, 22.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        FooterComponent footer;
        footer.setSize (c.width, c.height);
        const auto recording = recordOwnPainting (footer);

        const auto fills = recording->fills();
        ASSERT_FALSE (fills.empty());
        EXPECT_EQ (fills[0].colour, juce::Colour (0xff2b2b2b));
        EXPECT_EQ (fills[0].bounds, footer.getLocalBounds().toFloat());

        const auto icon = boundsOfFillsAfterBackground (*recording);
        // The small margin allows for rounding when the icon's outline is scaled to the square.
        EXPECT_TRUE (c.iconSquare.expanded (0.01f).contains (icon)) << icon.toString();
        // Lying inside the square would also be true of a tiny icon, so this asks for nearly the
        // full 22 pixels of height.
        EXPECT_GT (icon.getHeight(), 20.0f);

        // The name at the left of the strip, beside the icon's slot (cut with an ellipsis when narrow).
        const auto runs = recording->textRuns();
        // Only the first two letters are compared, because a narrow footer may shorten the rest.
        const auto name = std::find_if (runs.begin(), runs.end(), [] (const auto& run) { return run.text.startsWith ("Fe"); });
        ASSERT_NE (name, runs.end());
        EXPECT_EQ (name->font.getTypefaceName(), "Grotesk Text 75");
        EXPECT_FLOAT_EQ (name->font.getHeight(), 12.0f);
        EXPECT_EQ (name->colour, juce::Colour (0xffa5a5a5));
        // The icon's slot is 38 pixels wide, or the whole footer when that is narrower, and the
        // name must not start inside it.
        EXPECT_GE (name->bounds.getX(), (float) juce::jmin (c.width, 38));
    }
}

// A footer on the desktop with stand-ins for what its clicks open.
class FooterClicks : public LookAndFeelTest
{
protected:
    // Replaces all three ways out, so that a click in these tests is only counted and opens no
    // browser or dialog. The logo's own handler has a separate counter, which tells a link opened
    // by the footer from one opened by the logo itself.
    FooterClicks()
    {
        footer.setSize (1000, 30);
        footer.openLink = [this] (const juce::URL& link) { links.add (link.toString (true)); };
        footer.openAboutBox = [this] { ++aboutBoxes; };
        footer.getLogo().openLink = [this] (const juce::URL&) { ++logoOwnOpens; };
    }

    // Clicks at half of the footer's height of 30. Waiting out the double-click time keeps the
    // next call from being taken as the second half of a double click, which matters where a test
    // clicks several times in a row.
    void clickAt (int x)
    {
        mouse.click ({ x, 15 });
        mouse.waitOutDoubleClickTime();
    }

    FooterComponent footer;
    // Declared after the footer because it is built from it. Members are destroyed in reverse
    // order, so the mouse is gone before the footer.
    DesktopMouse mouse { footer };
    juce::StringArray links;
    int aboutBoxes = 0, logoOwnOpens = 0;
};

TEST_F (FooterClicks, TheLogoOpensTheWebSiteAndNeverTheAboutBox)
{
    // Both points lie on the logo, which covers x 862 to 991: one near its left end, one near its
    // right.
    clickAt (870);
    clickAt (990);

    const auto site = getMakerWebSite().toString (true);
    EXPECT_EQ (links, juce::StringArray (site, site));
    EXPECT_EQ (aboutBoxes, 0);
    // The footer handles the click on the logo's behalf. A count here would mean that the logo
    // took it too and the site could open twice.
    EXPECT_EQ (logoOwnOpens, 0);
}

TEST_F (FooterClicks, TheIconAndNameOpenTheAboutBoxAndTheMiddleNothing)
{
    struct Case
    {
        int x, aboutBoxes;
    };

    // The left area ends at the version label's x less 16: 92.
    const Case cases[] { { 50, 1 }, { 0, 1 }, { 91, 1 }, { 92, 0 }, { 100, 0 }, { 200, 0 }, { 861, 0 } };

    // The cases sit on the borders: 91 is the last x that opens the box and 92 the first that does
    // not, since 108 - 16 = 92. 861 is the last pixel before the logo.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // The counter starts again for each case, but the links do not, so the check after the
        // loop covers all the clicks.
        aboutBoxes = 0;
        clickAt (c.x);
        EXPECT_EQ (aboutBoxes, c.aboutBoxes);
    }

    EXPECT_TRUE (links.isEmpty());
}

TEST_F (FooterClicks, ANarrowFooterOpensTheAboutBoxOnlyWithinItsWidth)
{
    // At this width the area that reacts would reach to 92 by the label's position, past the
    // footer's edge at 60. The click at 30 lies within both.
    footer.setSize (60, 30);
    clickAt (30);
    EXPECT_EQ (aboutBoxes, 1);
    EXPECT_TRUE (links.isEmpty());
}

TEST_F (Footer, ALogoOnItsOwnOpensItsLinkWhenClicked)
{
    // Outside a footer the logo does take clicks and uses its own openLink. Inside one the
    // footer's handler is used instead, so the two paths need separate tests.
    NorvaneImageLogoComponent logo;
    logo.setSize (130, 26);
    juce::StringArray links;
    logo.openLink = [&links] (const juce::URL& link) { links.add (link.toString (true)); };

    DesktopMouse mouse (logo);
    mouse.click ({ 60, 13 });
    EXPECT_EQ (links, juce::StringArray (getMakerWebSite().toString (true)));
}

using AboutBox = LookAndFeelTest;

TEST_F (AboutBox, LayoutAndDrawingAt560By220)
{
    AboutBoxComponent about;
    // The box sets its own size when constructed. The bounds and the icon's place below are worked
    // out for this size, so the test stops if it differs.
    ASSERT_EQ (about.getBounds(), juce::Rectangle<int> (0, 0, 560, 220));

    // The margin is 8 pixels: the title and version end at 72 + 480 = 552, which is 560 - 8, and
    // the credits end at 60 + 152 = 212, which is 220 - 8.
    EXPECT_EQ (about.getTitle().getBounds(), juce::Rectangle<int> (72, 8, 480, 20));
    EXPECT_EQ (about.getVersion().getBounds(), juce::Rectangle<int> (72, 28, 480, 20));
    EXPECT_EQ (about.getCredits().getBounds(), juce::Rectangle<int> (8, 60, 544, 152));

    const auto recording = recordOwnPainting (about);
    const auto fills = recording->fills();
    ASSERT_FALSE (fills.empty());
    EXPECT_EQ (fills[0].colour, juce::Colour (0xff303030));
    // Ties the literal colour to the look and feel's popup menu background, so a change of only
    // one of them fails here.
    EXPECT_EQ (fills[0].colour, lookAndFeel().findColour (juce::PopupMenu::backgroundColourId));

    // The 25 x 26 icon fills the height of its 44-pixel square, centred in its width.
    const auto icon = boundsOfFillsAfterBackground (*recording);
    // Scaled to a height of 44, the icon is 25 * 44 / 26, about 42.3 pixels wide. That leaves a
    // little room at both sides, with the centre at 8 + 22 = 30.
    EXPECT_TRUE (juce::Rectangle<float> (8.0f, 8.0f, 44.0f, 44.0f).expanded (0.01f).contains (icon)) << icon.toString();
    EXPECT_GT (icon.getHeight(), 40.0f);
    EXPECT_NEAR (icon.getCentreX(), 30.0f, 0.5f);
}

TEST_F (AboutBox, SmallSizesGiveNoNegativeBounds)
{
    AboutBoxComponent about;

    // Each size is too small for some part: 10 x 10 is less than the two margins, 40 x 30 ends
    // before the title's x of 72, and 100 x 50 ends above the credits' y of 60. The same box is
    // resized each time, so the layout also has to recover from the smaller size before.
    for (const auto& [width, height] : { std::pair { 10, 10 }, std::pair { 40, 30 }, std::pair { 100, 50 } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        about.setSize (width, height);

        for (auto* child : about.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }

        // Painting has to cope with these sizes too, including an icon square with little or no
        // room.
        EXPECT_NO_FATAL_FAILURE (recordOwnPainting (about));
    }
}

TEST_F (AboutBox, TitleVersionAndCredits)
{
    AboutBoxComponent about;
    EXPECT_EQ (about.getTitle().getText(), "Norvane Ferrin");
    // The bare number here, while the footer's label puts "Version: " before it. A new version
    // number means changing both expectations.
    EXPECT_EQ (about.getVersion().getText(), "1.10.4");

    auto& credits = about.getCredits();
    EXPECT_TRUE (credits.isMultiLine());
    EXPECT_TRUE (credits.isReadOnly());

    const auto text = credits.getText();

    // A missing entry does not end the loop, and its name is printed, so one run lists all that
    // the credits lack.
    for (const auto* expected : { "JUCE", "spdlog", "{fmt}", "LZ4", "concurrentqueue", "libsoxr",
                                  "GNU Lesser General Public License as published by the Free Software Foundation",
                                  "Inter Project Authors", "Font Awesome", "SIL Open Font License, Version 1.1" })
        EXPECT_TRUE (text.contains (expected)) << expected;

    // No library this build does not link.
    EXPECT_FALSE (text.containsIgnoreCase ("r8brain"));
    // The credits scroll and read-only editors let Escape through to the dialog.
    EXPECT_FALSE (credits.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

using AboutDialog = LookAndFeelTest;

TEST_F (AboutDialog, AClickOnTheNameShowsItAndEscapeClosesIt)
{
    FooterComponent footer;
    footer.setSize (1000, 30);
    // Only the link handler is replaced. openAboutBox keeps its default here, because the real
    // dialog is what this test is about, and a click led to the wrong place fails the test and
    // opens no browser.
    footer.openLink = [] (const juce::URL&) { ADD_FAILURE() << "no link opens here"; };
    DesktopMouse mouse (footer);
    mouse.click ({ 50, 15 });

    juce::DialogWindow* dialog = nullptr;
    // The dialog may come up only after messages have run, so the test pumps them until a modal
    // dialog is showing. The lambda sets the pointer by reference, and passing this check is what
    // makes it usable below.
    ASSERT_TRUE (pumpUntil ([&] {
        dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        return dialog != nullptr && dialog->isShowing();
    }));
    // A SafePointer turns null when its component is deleted. The plain pointer would be left
    // dangling after Escape and could not be used to tell that the dialog is gone.
    const juce::Component::SafePointer<juce::DialogWindow> alive (dialog);

    EXPECT_EQ (dialog->getName(), "About");
    EXPECT_NE (dynamic_cast<AboutBoxComponent*> (dialog->getContentComponent()), nullptr);
    EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (0xff1e1e1e));
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());
    EXPECT_FALSE (dialog->isResizable());
    EXPECT_EQ (dialog->getContentComponent()->getBounds(), juce::Rectangle<int> (0, 0, 560, 220));
    // The dialog is centred across the footer. One pixel of difference is allowed because the
    // centres are whole numbers.
    EXPECT_NEAR (dialog->getScreenBounds().getCentreX(), footer.getScreenBounds().getCentreX(), 1);

    // Escape from wherever the dialog's keyboard focus is.
    auto* peer = dialog->getPeer();
    // A component has a peer only while it is in a window on the desktop. Sending the key through
    // the peer takes the same path as a real key press, by way of the component that has the
    // focus.
    ASSERT_NE (peer, nullptr);
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));

    // Waits for both the deletion of the dialog and the end of the modal state. A dialog that was
    // only hidden would fail this, and one left modal would block input in the tests that follow.
    EXPECT_TRUE (pumpUntil ([&] { return alive == nullptr && juce::Component::getCurrentlyModalComponent() == nullptr; }));
}
} // namespace
