/*
 * Checks that the menu's Drop and Explore entries come with a connected device and go with it, and
 * that entries and page number stay in step. Tests and menu meet in two value trees: the test
 * writes the page and the devices, and the menu answers by changing the page and the show flags.
 * That answer may still be pending after a write, so the tests pump messages until it has arrived
 * before they look.
 */
#include <gtest/gtest.h>

#include "app/main_menu_component.h"
#include "state/identifiers.h"
#include "testing/message_pump.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"

namespace
{
using ferrin::testing::pumpUntil;

class MainMenu : public ferrin::testing::LookAndFeelTest
{
protected:
    MainMenu()
    {
        currentPage.setProperty (IDs::page, 0, nullptr);
        menu.setSize (800, 32);
    }

    // The device is already connected when it joins the list, so the menu has one change to react
    // to, not two. The returned tree shares its data with the one in the list, so a later
    // setProperty on it reaches the menu.
    juce::ValueTree connect()
    {
        juce::ValueTree device (IDs::DEVICE);
        device.setProperty (IDs::connected, true, nullptr);
        devices.appendChild (device, nullptr);
        return device;
    }

    TopMenuButton& drop() { return *menu.getButtons()[0]; }
    TopMenuButton& explore() { return *menu.getButtons()[1]; }
    int page() const { return currentPage[IDs::page]; }
    bool settledAt (int wanted)
    {
        // The page number alone proves little: it may already be the wanted one while an update
        // that would change it is still pending.
        return pumpUntil ([&] { return ! menu.isUpdatePending() && page() == wanted; });
    }

    // Both trees come before menu, which is constructed from them.
    juce::ValueTree currentPage { IDs::CURRENTPAGE };
    juce::ValueTree devices { IDs::DEVICES };
    MainMenuComponent menu { currentPage, devices };
};

TEST_F (MainMenu, NoDeviceHidesBothAndEndsOnPageOne)
{
    menu.updateVisibleEntries();
    ASSERT_TRUE (settledAt (1));
    EXPECT_FALSE (drop().isVisible());
    EXPECT_FALSE (explore().isVisible());
    EXPECT_EQ (currentPage[IDs::showDrop], juce::var (false));
    EXPECT_EQ (currentPage[IDs::showExplore], juce::var (false));
    EXPECT_EQ (drop().getButtonText(), "Drop");
    EXPECT_EQ (explore().getButtonText(), "Explore");
    EXPECT_EQ (drop().getName(), "Some Name");
}

TEST_F (MainMenu, AConnectedDeviceShowsBothEntriesAndClicksSelectPages)
{
    connect();
    ASSERT_TRUE (settledAt (1));
    ASSERT_TRUE (pumpUntil ([&] { return drop().isVisible() && explore().isVisible(); }));
    EXPECT_EQ (drop().getBounds(), juce::Rectangle<int> (24, 0, 64, 32));
    EXPECT_EQ (explore().getBounds(), juce::Rectangle<int> (88, 0, 87, 32));
    EXPECT_TRUE (drop().getToggleState());
    EXPECT_EQ (currentPage[IDs::showDrop], juce::var (true));
    EXPECT_EQ (currentPage[IDs::showExplore], juce::var (true));

    // The toggled tab is dark with light text, the other shows the menu's colour.
    const auto image = ferrin::testing::paintComponent (menu);
    // Two pixels in from each entry's left edge: 24 + 2 and 88 + 2.
    EXPECT_EQ (ferrin::testing::pixelAt (image, 26, 2), juce::Colour (0xff1e1e1e));
    EXPECT_EQ (ferrin::testing::pixelAt (image, 90, 2), juce::Colour (0xff827e7e));

    explore().triggerClick();
    ASSERT_TRUE (settledAt (2));
    EXPECT_TRUE (explore().getToggleState());
    EXPECT_FALSE (drop().getToggleState());

    // Disconnecting while on page 2 brings the page back to 1 and hides both.
    devices.getChild (0).setProperty (IDs::connected, false, nullptr);
    ASSERT_TRUE (settledAt (1));
    EXPECT_FALSE (drop().isVisible());
    EXPECT_FALSE (explore().isVisible());
}

TEST_F (MainMenu, PageZeroFromElsewhereTurnsIntoOne)
{
    connect();
    ASSERT_TRUE (settledAt (1));
    currentPage.setProperty (IDs::page, 0, nullptr);
    ASSERT_TRUE (settledAt (1));
    EXPECT_TRUE (drop().getToggleState());
}

TEST_F (MainMenu, ButtonBoundsByWidth)
{
    connect();
    ASSERT_TRUE (settledAt (1));
    struct Case
    {
        int width;
        juce::Rectangle<int> drop, explore;
    };
    // Drop starts at 24 and wants 64, Explore follows at 88 and wants 87; each is cut at the
    // menu's right edge. At 130 Explore keeps 130 - 88 = 42, at 80 Drop keeps 56 and Explore
    // nothing, and at 10 both stay at 24 with width 0 instead of a negative one.
    const Case cases[] = {
        { 80, { 24, 0, 56, 32 }, { 80, 0, 0, 32 } },
        { 130, { 24, 0, 64, 32 }, { 88, 0, 42, 32 } },
        { 800, { 24, 0, 64, 32 }, { 88, 0, 87, 32 } },
        { 10, { 24, 0, 0, 32 }, { 24, 0, 0, 32 } },
    };
    for (const auto& c : cases)
    {
        menu.setSize (c.width, 32);
        EXPECT_EQ (menu.getButtonBounds (drop()), c.drop) << c.width;
        EXPECT_EQ (menu.getButtonBounds (explore()), c.explore) << c.width;
    }
}

TEST_F (MainMenu, EveryConnectedDevicePassesTheMethodGroups)
{
    EXPECT_TRUE (drop().methodGroups.empty());
    ASSERT_EQ (explore().methodGroups.size(), 3u);
    EXPECT_TRUE (explore().methodGroups[0].isEmpty());
    EXPECT_EQ (explore().methodGroups[1].size(), 13);
    EXPECT_EQ (explore().methodGroups[2], (juce::StringArray { "dataList", "dataReadOpen", "dataWriteOpen" }));

    auto device = connect(); // no method flags at all
    EXPECT_TRUE (menu.isEntryAvailable (drop()));
    EXPECT_TRUE (menu.isEntryAvailable (explore()));
    // The device lacks the methods Explore names either way; the connected flag alone makes the
    // difference here.
    device.setProperty (IDs::connected, false, nullptr);
    EXPECT_FALSE (menu.isEntryAvailable (explore()));
}
} // namespace
