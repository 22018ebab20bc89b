#include "shell_fixture.h"

#include "app/main_window.h"
#include "app/top_level_windows.h"
#include "ui/window_ownership.h"

using namespace ferrin::testing;

namespace
{
class MainWindowTest : public ::testing::Test
{
protected:
    std::unique_ptr<MainWindow> open()
    {
        return std::make_unique<MainWindow> ("Ferrin", services.api, services.poller, services.listingCache, services.settings, services.tree,
                                             audio, services.preferences, std::make_unique<StubPageFactory>());
    }

    juce::PropertiesFile& stored() { return *services.settings.getUserSettings(); }

    ShellServices services;
    juce::AudioDeviceManager audio;
};

TEST_F (MainWindowTest, AFirstStartOpensCentredAndQuittingStoresTheGeometry)
{
    auto window = open();
    EXPECT_EQ (window->getName(), "Ferrin");
    EXPECT_EQ (window->getWidth(), 840);
    EXPECT_EQ (window->getHeight(), 600);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR (window->getBounds().getCentreX(), screen.getCentreX(), 1);
    EXPECT_NEAR (window->getBounds().getCentreY(), screen.getCentreY(), 1);
    EXPECT_TRUE (window->isVisible());
    EXPECT_NE (dynamic_cast<MainPageViewer*> (window->getContentComponent()), nullptr);
    EXPECT_TRUE (services.tree.getChildWithName (IDs::MAINVIEW).isValid());

    window->setBounds (120, 90, 900, 700);
    window.reset();
    EXPECT_EQ (stored().getValue ("WindowWidth"), "900");
    EXPECT_EQ (stored().getValue ("WindowHeight"), "700");
    EXPECT_EQ (stored().getValue ("WindowX"), "120");
    EXPECT_EQ (stored().getValue ("WindowY"), "90");

    // The next start opens where the last one ended.
    services.tree.removeChild (services.tree.getChildWithName (IDs::MAINVIEW), nullptr);
    window = open();
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (120, 90, 900, 700));
}

TEST_F (MainWindowTest, StoredGeometryIsTakenAsItIsWithinTheSizeLimits)
{
    struct Case
    {
        const char *x, *y, *width, *height;
        juce::Rectangle<int> expected;
    };
    const Case cases[] {
        { "-1", "100", "840", "700", { -1, 100, 840, 700 } }, // one negative coordinate: no centring
        { "50", "60", "500", "9000", { 50, 60, 660, 8000 } }, // limits 660 to 8000
    };
    for (const auto& c : cases)
    {
        stored().setValue ("WindowX", c.x);
        stored().setValue ("WindowY", c.y);
        stored().setValue ("WindowWidth", c.width);
        stored().setValue ("WindowHeight", c.height);
        auto window = open();
        EXPECT_EQ (window->getBounds(), c.expected) << c.x << " " << c.width;
        window.reset();
        services.tree.removeChild (services.tree.getChildWithName (IDs::MAINVIEW), nullptr);
    }
}

TEST_F (MainWindowTest, MenusAndCommandsAreThePartsTables)
{
    auto window = open();
    EXPECT_EQ (window->getMenuBarNames(), juce::StringArray ({ "File", "Help" }));
    const auto fileMenu = window->getMenuForIndex (0, "File");
    juce::PopupMenu::MenuItemIterator file (fileMenu);
    ASSERT_TRUE (file.next());
    EXPECT_EQ (file.getItem().text, "Quit");
    EXPECT_EQ (file.getItem().itemID, juce::StandardApplicationCommandIDs::quit);
    const auto helpMenu = window->getMenuForIndex (3, "Help");
    juce::PopupMenu::MenuItemIterator help (helpMenu);
    ASSERT_TRUE (help.next());
    EXPECT_EQ (help.getItem().text, "About..");

    juce::Array<juce::CommandID> commands;
    window->getAllCommands (commands);
    EXPECT_EQ (commands, juce::Array<juce::CommandID> ({ 0x30500, 0x30510, 0x30520, 0x30530, 0x30540, 0x30550, 0x30560, 0x30300 }));
    juce::ApplicationCommandInfo info (0);
    window->getCommandInfo (0x30700, info);
    EXPECT_EQ (info.shortName, "Select Machine");
    juce::ApplicationCommandInfo refresh (0);
    window->getCommandInfo (0x30560, refresh);
    EXPECT_EQ (refresh.description, "Refresh file list");
    ASSERT_EQ (refresh.defaultKeypresses.size(), 1);
    EXPECT_EQ (refresh.defaultKeypresses[0], juce::KeyPress (juce::KeyPress::F5Key));
    EXPECT_FALSE (window->perform (juce::ApplicationCommandTarget::InvocationInfo (0x30500)));
}

TEST_F (MainWindowTest, ShutdownDeletesOnlyWindowsNothingElseOwns)
{
    auto main = open();
    auto* orphan = new juce::DocumentWindow ("orphan", juce::Colours::black, 0, true);
    juce::DocumentWindow owned ("owned", juce::Colours::black, 0, true);
    markOwnedElsewhere (owned);
    juce::Component::SafePointer<juce::Component> orphanWatch (orphan);

    main.reset();
    EXPECT_EQ (deleteRemainingTopLevelWindows(), 1);
    EXPECT_EQ (orphanWatch.getComponent(), nullptr);
    EXPECT_TRUE (owned.isOnDesktop());
    EXPECT_EQ (deleteRemainingTopLevelWindows(), 0);
}
} // namespace
