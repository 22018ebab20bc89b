// Renders the pages for the documentation when FERRIN_PAGE_SCREENSHOTS names a folder, and checks
// what each picture must show: the page's size, and the part that a state adds painted where it is.
#include "pages/connect/connect_to_device_page.h"
#include "pages/legacy_sysex/legacy_os_upgrade_page.h"

#include "device_link/virtual_midi_ports.h"
#include "testing/fake_http_client.h"
#include "testing/ui/component_painting.h"
#include "tests/app/shell_fixture.h"

namespace
{
// Puts the painted component on an opaque dark ground, so that translucent parts are compared and
// saved as they would look over that colour.
juce::Image onBackground (juce::Component& component)
{
    const auto painted = ferrin::testing::paintComponent (component);
    juce::Image image (juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.drawImageAt (painted, 0, 0);
    return image;
}

// Returns the picture whether or not it is saved, so the comparisons run even when no folder is
// set. The size check is an EXPECT, and a wrong size does not stop the remaining pictures.
juce::Image keep (juce::Component& page, const juce::String& name)
{
    const auto image = onBackground (page);
    EXPECT_EQ (image.getBounds(), page.getLocalBounds()) << name;
    const auto folder = juce::SystemStats::getEnvironmentVariable ("FERRIN_PAGE_SCREENSHOTS", {});
    if (folder.isNotEmpty())
        EXPECT_TRUE (ferrin::testing::saveImage (image, juce::File (folder).getChildFile (name + ".png")));
    return image;
}

// The share of pixels within `area` that differ between the two pictures.
float changedWithin (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    // Clipping keeps the loop inside both pictures. An area that lies wholly outside them gives 0,
    // which also avoids dividing by zero and makes a caller's "greater than" check fail.
    area = area.getIntersection (before.getBounds()).getIntersection (after.getBounds());
    if (area.isEmpty())
        return 0.0f;
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    return static_cast<float> (changed) / static_cast<float> (area.getWidth() * area.getHeight());
}

// A state that shows something paints part of its own area, and leaves what lies outside it alone.
void expectPaintedWithin (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area, const char* what)
{
    // The share is relative to the area: for a banner of 900 by 32, or 28800 pixels, more than
    // 1440 have to differ.
    EXPECT_GT (changedWithin (before, after, area), 0.05f) << what << " is not painted in " << area.toString();
    // removeFromBottom returns the strip it cuts off. For a page 660 high and an area ending at
    // 32, that is the lower 628 rows, where not one pixel may differ.
    auto outside = before.getBounds();
    if (area.getBottom() < outside.getBottom())
        EXPECT_EQ (changedWithin (before, after, outside.removeFromBottom (outside.getBottom() - area.getBottom())), 0.0f)
            << what << " changed the page below it";
}

TEST (PageScreenshots, ConnectPageWithBannerAndEndOverlay)
{
    ShellServices services;
    // Set before the page is built, so the page finds the setting already off when it is
    // constructed.
    services.settings.getUserSettings()->setValue (ConnectToDevicePage::updateCheckKey, false);
    UpdateChecker checker { std::make_unique<ferrin::testing::FakeClient> (std::make_shared<ferrin::testing::FakeService>()) };
    juce::ValueTree mainView { IDs::MAINVIEW };
    // The checker and the factory both supply fake clients, so the pictures do not depend on a
    // network answer.
    ConnectToDevicePage page (services.devices(), mainView, services.settings, services.poller, services.api, true, checker,
                              [] { return std::make_unique<ferrin::testing::FakeClient> (std::make_shared<ferrin::testing::FakeService>()); });
    page.setBounds (0, 0, 900, 660);
    const auto plain = keep (page, "connect-page");

    // Shown and placed by hand, since no update has been announced that would bring the banner up.
    page.getBanner().setVisible (true);
    page.getBanner().setBounds (0, 0, 900, 32);
    expectPaintedWithin (plain, keep (page, "connect-page-banner"), page.getBanner().getBounds(), "the update banner");
    // Each state is hidden again before the next one is shown, because all of them are compared
    // with the same plain picture.
    page.getBanner().setVisible (false);

    page.getEndOverlay().setVisible (true);
    EXPECT_GT (changedWithin (plain, keep (page, "connect-page-os-upgrade-end"), page.getEndOverlay().getBounds()), 0.05f)
        << "the OS upgrade's end overlay is not painted";
    page.getEndOverlay().setVisible (false);
    page.getDropOverlay().setVisible (true);
    EXPECT_GT (changedWithin (plain, keep (page, "connect-page-os-file-drop"), page.getDropOverlay().getBounds()), 0.05f)
        << "the OS file drop overlay is not painted";
}

TEST (PageScreenshots, LegacyPageNormalAndRecovery)
{
    ferrin::testing::ScopedNorvaneLookAndFeel lookAndFeel;
    auto backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    // Installed before the page is built and, being declared earlier, removed only after the page
    // is gone. The page thus sees the virtual ports throughout its life.
    norvane::midi_rpc::ScopedMidiPortBackend installed (backend);
    const auto pair = backend->createPortPair ("USB MIDI Interface");
    juce::ValueTree tree (IDs::TREE);
    // Has to come before the next line, because getChildWithName returns an invalid tree for a
    // child that does not exist.
    addStateTreeChildren (tree, nullptr);
    tree.getChildWithName (IDs::LEGACYSYX).setProperty (IDs::osPath, "/home/user/Desktop/osprey_os_1.50.syx", nullptr);

    LegacyOSUpgradePage page (tree);
    page.setBounds (0, 0, 900, 660);
    const auto normal = keep (page, "legacy-sysex-page");
    // The steps build on each other: the link brings up the question, and answering yes leads to
    // the recovery page. Each picture is therefore compared with the one just before it, not with
    // the first.
    page.startupMenuLink.onClick();
    const auto question = keep (page, "legacy-sysex-page-recovery-question");
    // Of 900 by 660, or 594000 pixels, more than 5940 must differ.
    EXPECT_GT (changedWithin (normal, question, page.getLocalBounds()), 0.01f) << "the recovery question is not shown";
    page.recoveryPage.yesButton.onClick();
    const auto recovery = keep (page, "legacy-sysex-page-recovery");
    EXPECT_GT (changedWithin (question, recovery, page.getLocalBounds()), 0.01f) << "the recovery page is not shown";
}
} // namespace
