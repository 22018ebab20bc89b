/*
 * Drives the main window from opening to destruction and compares its bounds, stored geometry,
 * menus and commands with fixed expectations. Each window is built by open() over one set of
 * services, so the geometry that a window stores when destroyed is what the next one reads. The
 * state tree outlives the windows too, which is why a test removes the MAINVIEW node before
 * opening again. The sizing rule is also tested on its own through the static openingBounds, which
 * needs no window and no real screen.
 */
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
    // The caller owns the window. As a local of the test it is destroyed before the fixture's
    // members, which it was built from.
    std::unique_ptr<MainWindow> open()
    {
        return std::make_unique<MainWindow> ("Ferrin", services.api, services.poller, services.listingCache, services.settings, services.tree,
                                             audio, services.preferences, std::make_unique<StubPageFactory>());
    }

    // JUCE creates the settings file object on first use from the storage parameters, which the
    // ShellServices constructor has set by then.
    juce::PropertiesFile& stored() { return *services.settings.getUserSettings(); }

    ShellServices services;
    juce::AudioDeviceManager audio;
};

TEST_F (MainWindowTest, AFirstStartOpensCentredAndQuittingStoresTheGeometry)
{
    auto window = open();
    EXPECT_EQ (window->getName(), "Ferrin");
    // The default 840 x 600, within the minimum height.
    EXPECT_EQ (window->getWidth(), 840);
    // 600 is raised to the minimum of 660. This needs a display with at least 840 x 660 usable,
    // because the opening size is also cut to the screen.
    EXPECT_EQ (window->getHeight(), 660);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // One pixel of tolerance covers the integer halving of an odd leftover width or height.
    EXPECT_NEAR (window->getBounds().getCentreX(), screen.getCentreX(), 1);
    EXPECT_NEAR (window->getBounds().getCentreY(), screen.getCentreY(), 1);
    EXPECT_TRUE (window->isVisible());
    EXPECT_NE (dynamic_cast<MainPageViewer*> (window->getContentComponent()), nullptr);
    EXPECT_TRUE (services.tree.getChildWithName (IDs::MAINVIEW).isValid());

    window->setBounds (120, 90, 900, 700);
    // Destroying the window writes the geometry, so the stored values can only be read after this.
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

// What one start stores is the next start's input, so a correction made on opening must change
// nothing when applied again. On a 1600 x 1000 screen the default becomes 840 x 660 at 380, 170,
// and that must come back as it is. The third start would show an offset that adds up.
TEST_F (MainWindowTest, EveryStartOpensAtTheSizeTheFirstOpenedAt)
{
    auto window = open();
    const auto first = window->getBounds();
    window.reset();
    for (int start = 2; start <= 3; ++start)
    {
        // The tree is shared by all the starts, so the previous window's node is taken out by
        // hand.
        services.tree.removeChild (services.tree.getChildWithName (IDs::MAINVIEW), nullptr);
        window = open();
        EXPECT_EQ (window->getBounds(), first) << "start " << start;
        window.reset();
    }
}

// The size is first held between the minimum of 660 and the maximum of 8000, then cut to the
// usable area, so the screen wins over the minimum. Centring uses the final size: (1600 - 840) / 2
// = 380 and (1000 - 660) / 2 = 170.
TEST_F (MainWindowTest, TheOpeningSizeIsWithinTheLimitsAndTheScreensUsableArea)
{
    struct Case
    {
        // The position is centred when both coordinates are -1; otherwise it is kept.
        int x, y, width, height;
        juce::Rectangle<int> usable, expected;
    };
    // The default-constructed rectangle is empty and stands for an unknown screen. Centring on its
    // origin gives -700 / 2 = -350 and -8000 / 2 = -4000.
    const juce::Rectangle<int> large (0, 0, 1600, 1000), small (0, 0, 1024, 600), panel (0, 27, 1024, 573), unknown;
    const Case cases[] {
        { -1, -1, 840, 600, large, { 380, 170, 840, 660 } }, // the default, raised to the minimum height
        { -1, -1, 840, 600, small, { 92, 0, 840, 600 } },    // a screen lower than the minimum: it fits
        { -1, -1, 840, 600, panel, { 92, 27, 840, 573 } },   // and a panel takes part of it
        { -1, -1, 3000, 3000, large, { 0, 0, 1600, 1000 } },
        { 10, 20, 500, 9000, large, { 10, 20, 660, 1000 } },        // placed as stored, sized within both
        { -1, 100, 840, 700, large, { -1, 100, 840, 700 } },        // one negative coordinate: no centring
        { 5000, 5000, 700, 700, large, { 5000, 5000, 700, 700 } },  // off every screen: kept
        { -1, -1, 700, 9000, unknown, { -350, -4000, 700, 8000 } }, // no screen known: the limits alone
    };
    for (const auto& c : cases)
        EXPECT_EQ (MainWindow::openingBounds (c.x, c.y, c.width, c.height, c.usable), c.expected)
            << c.x << ", " << c.y << " " << c.width << " x " << c.height << " on " << c.usable.toString();
}

TEST_F (MainWindowTest, StoredGeometryIsTakenAsItIsWithinTheSizeLimitsAndTheScreen)
{
    // The values are strings because they go through the settings file, so this covers the way
    // from stored text to the bounds of a real window.
    struct Case
    {
        const char *x, *y, *width, *height;
        juce::Rectangle<int> expected;
    };
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Only below 8000 does the screen decide the height in the last case. On a taller one the
    // upper limit would decide, and the cut to the screen would go untested.
    ASSERT_LT (screen.getHeight(), 8000);
    // The size is taken within the screen this test runs on, whatever its size.
    const auto onScreen = [&screen] (int x, int y, int width, int height) { return juce::Rectangle<int> (x, y, std::min (width, screen.getWidth()), std::min (height, screen.getHeight())); };
    const Case cases[] {
        { "-1", "100", "840", "700", onScreen (-1, 100, 840, 700) }, // one negative coordinate: no centring
        { "50", "60", "500", "900", onScreen (50, 60, 660, 900) },   // limits 660 to 8000
        { "50", "60", "700", "9000", onScreen (50, 60, 700, 8000) }, // and the screen's usable area
    };
    for (const auto& c : cases)
    {
        // All four values are set in every round, since the window of the round before stored its
        // own geometry over them.
        stored().setValue ("WindowX", c.x);
        stored().setValue ("WindowY", c.y);
        stored().setValue ("WindowWidth", c.width);
        stored().setValue ("WindowHeight", c.height);
        auto window = open();
        EXPECT_EQ (window->getBounds(), c.expected) << c.x << " " << c.width;
        // The window is closed before its node leaves the tree.
        window.reset();
        services.tree.removeChild (services.tree.getChildWithName (IDs::MAINVIEW), nullptr);
    }
}

TEST_F (MainWindowTest, MenusAndCommandsAreThePartsTables)
{
    auto window = open();
    EXPECT_EQ (window->getMenuBarNames(), juce::StringArray ({ "File", "Help" }));
    // The iterator keeps a pointer to the menu it walks, so the menu has to be a named local that
    // outlives it.
    const auto fileMenu = window->getMenuForIndex (0, "File");
    juce::PopupMenu::MenuItemIterator file (fileMenu);
    ASSERT_TRUE (file.next());
    EXPECT_EQ (file.getItem().text, "Quit");
    EXPECT_EQ (file.getItem().itemID, juce::StandardApplicationCommandIDs::quit);
    // Help is at position 1 in the bar, yet index 3 together with its name must still give the
    // Help menu.
    const auto helpMenu = window->getMenuForIndex (3, "Help");
    juce::PopupMenu::MenuItemIterator help (helpMenu);
    ASSERT_TRUE (help.next());
    EXPECT_EQ (help.getItem().text, "About..");

    juce::Array<juce::CommandID> commands;
    window->getAllCommands (commands);
    // Array equality compares order as well as content, so a reordered list fails here.
    EXPECT_EQ (commands, juce::Array<juce::CommandID> ({ 0x30500, 0x30510, 0x30520, 0x30530, 0x30540, 0x30550, 0x30560, 0x30300 }));
    juce::ApplicationCommandInfo info (0);
    // 0x30700 is not in the list above, but its info must be filled in all the same.
    window->getCommandInfo (0x30700, info);
    EXPECT_EQ (info.shortName, "Select Machine");
    juce::ApplicationCommandInfo refresh (0);
    window->getCommandInfo (0x30560, refresh);
    EXPECT_EQ (refresh.description, "Refresh file list");
    ASSERT_EQ (refresh.defaultKeypresses.size(), 1);
    EXPECT_EQ (refresh.defaultKeypresses[0], juce::KeyPress (juce::KeyPress::F5Key));
    // False tells JUCE that this target did not carry out the command, even though it lists it.
    EXPECT_FALSE (window->perform (juce::ApplicationCommandTarget::InvocationInfo (0x30500)));
}

TEST_F (MainWindowTest, ShutdownDeletesOnlyWindowsNothingElseOwns)
{
    auto main = open();
    // No smart pointer holds this window: the clean-up call is what deletes it. The last argument
    // puts it on the desktop.
    auto* orphan = new juce::DocumentWindow ("orphan", juce::Colours::black, 0, true);
    juce::DocumentWindow owned ("owned", juce::Colours::black, 0, true);
    // This window lives on the stack, so deleting it would destroy it twice. The mark makes the
    // clean-up pass over it.
    markOwnedElsewhere (owned);
    juce::Component::SafePointer<juce::Component> orphanWatch (orphan);

    // With the main window gone first, the count of 1 can only be the orphan.
    main.reset();
    EXPECT_EQ (deleteRemainingTopLevelWindows(), 1);
    EXPECT_EQ (orphanWatch.getComponent(), nullptr);
    EXPECT_TRUE (owned.isOnDesktop());
    // The owned window is still on the desktop, and zero shows that it is not counted either.
    EXPECT_EQ (deleteRemainingTopLevelWindows(), 0);
}
} // namespace
