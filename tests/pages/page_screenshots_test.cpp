// Renders the pages for the documentation when FERRIN_PAGE_SCREENSHOTS names a folder; otherwise
// it only checks that they render.
#include "pages/connect/connect_to_device_page.h"
#include "pages/legacy_sysex/legacy_os_upgrade_page.h"

#include "device_link/virtual_midi_ports.h"
#include "testing/fake_http_client.h"
#include "testing/ui/component_painting.h"
#include "tests/app/shell_fixture.h"

namespace
{
juce::Image onBackground (juce::Component& component)
{
    const auto painted = ferrin::testing::paintComponent (component);
    juce::Image image (juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.drawImageAt (painted, 0, 0);
    return image;
}

void keep (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (image.isValid());
    const auto folder = juce::SystemStats::getEnvironmentVariable ("FERRIN_PAGE_SCREENSHOTS", {});
    if (folder.isNotEmpty())
        EXPECT_TRUE (ferrin::testing::saveImage (image, juce::File (folder).getChildFile (name + ".png")));
}

TEST (PageScreenshots, ConnectPageWithBannerAndEndOverlay)
{
    ShellServices services;
    services.settings.getUserSettings()->setValue (ConnectToDevicePage::updateCheckKey, false);
    UpdateChecker checker { std::make_unique<ferrin::testing::FakeClient> (std::make_shared<ferrin::testing::FakeService>()) };
    juce::ValueTree mainView { IDs::MAINVIEW };
    ConnectToDevicePage page (services.devices(), mainView, services.settings, services.poller, services.api, true, checker,
                              [] { return std::make_unique<ferrin::testing::FakeClient> (std::make_shared<ferrin::testing::FakeService>()); });
    page.setBounds (0, 0, 900, 660);
    keep (onBackground (page), "connect-page");

    page.getBanner().setVisible (true);
    page.getBanner().setBounds (0, 0, 900, 32);
    keep (onBackground (page), "connect-page-banner");
    page.getBanner().setVisible (false);

    page.getEndOverlay().setVisible (true);
    keep (onBackground (page), "connect-page-os-upgrade-end");
    page.getEndOverlay().setVisible (false);
    page.getDropOverlay().setVisible (true);
    keep (onBackground (page), "connect-page-os-file-drop");
}

TEST (PageScreenshots, LegacyPageNormalAndRecovery)
{
    ferrin::testing::ScopedNorvaneLookAndFeel lookAndFeel;
    auto backend = std::make_shared<norvane::midi_rpc::VirtualMidiPortBackend>();
    norvane::midi_rpc::ScopedMidiPortBackend installed (backend);
    const auto pair = backend->createPortPair ("USB MIDI Interface");
    juce::ValueTree tree (IDs::TREE);
    addStateTreeChildren (tree, nullptr);
    tree.getChildWithName (IDs::LEGACYSYX).setProperty (IDs::osPath, "/home/user/Desktop/osprey_os_1.50.syx", nullptr);

    LegacyOSUpgradePage page (tree);
    page.setBounds (0, 0, 900, 660);
    keep (onBackground (page), "legacy-sysex-page");
    page.startupMenuLink.onClick();
    keep (onBackground (page), "legacy-sysex-page-recovery-question");
    page.recoveryPage.yesButton.onClick();
    keep (onBackground (page), "legacy-sysex-page-recovery");
}
} // namespace
