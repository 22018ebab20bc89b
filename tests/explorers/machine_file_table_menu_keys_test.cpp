// A keyboard user reaches the device table's context menu, and "Save to Computer" in it, without a
// mouse.
#include "device_explorer_fixture.h"
#include "menu_keys.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/menu_key_player.h"

using namespace ferrin::testing;

TEST_F (DeviceExplorerTest, MenuKeysOpenTheContextMenuAtTheRowAndSaveToComputerQueuesTheCopy)
{
    makePanel();
    DesktopWindow window ({ panel.get() }, 500, 300);
    // Rows count from 0, so the folder "Drums" is row 0, "kick.wav" row 1 and "snare.wav" row 2,
    // the row selected and expected in the copy below.
    show ("/a", { { "Drums", true }, { "kick.wav", false, 100 }, { "snare.wav", false, 200 } });
    const auto chosen = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (const auto& c : menuKeyCases)
    {
        // Both keys run against one panel, so the copies of the last round must go; otherwise the
        // wait below would end at once on the old copy and the count of 1 would fail for the
        // second key.
        api.copies.clear();
        ASSERT_TRUE (giveFocus (table()));
        table().selectRow (2);
        movePointerAside();
        // The answerer and the key player must both stand before the menu key is pressed:
        // Shift+F10 opens the menu inside the call, which cannot return until something chooses an
        // item.
        RealMenus answers;
        answers.queueFiles ({ chosen });
        // The first item, then the next one: "Save to Computer".
        MenuKeyPlayer player ({ juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::downKey),
                                juce::KeyPress (juce::KeyPress::returnKey) });
        ASSERT_TRUE (pressMenuKey (table(), c.key)) << c.name;
        ASSERT_TRUE (pumpUntil ([&] { return ! api.copies.empty(); })) << c.name;

        ASSERT_EQ (answers.menus.size(), 1u) << c.name;
        EXPECT_EQ (answers.menus[0], (juce::StringArray { "Refresh", "Save to Computer", "Rename", "Delete", "Create Folder" })) << c.name;
        // The row's rectangle is taken relative to the table and then moved to screen coordinates,
        // the space in which the menu's target area is given.
        EXPECT_EQ (answers.targets[0], table().localAreaToGlobal (table().getRowPosition (2, true))) << c.name;
        EXPECT_TRUE (player.menuOpened()) << c.name;
        ASSERT_EQ (answers.fileChoices.size(), 1u) << c.name;
        EXPECT_EQ (answers.fileChoices[0].title, "Save in folder") << c.name;
        ASSERT_EQ (api.copies.size(), 1u) << c.name;
        EXPECT_EQ (api.copies[0].first.name, "snare.wav") << c.name;
        EXPECT_EQ (api.copies[0].second.location, LocurlLocation::computer) << c.name;
        EXPECT_EQ (api.copies[0].second.destinationPath, chosen.getFullPathName()) << c.name;
        // The menu gave the focus back.
        EXPECT_TRUE (pumpUntil ([&] { return table().hasKeyboardFocus (false); })) << c.name;
    }
}

// Other keys keep their own work: F10 alone or with Ctrl opens no menu.
TEST_F (DeviceExplorerTest, OtherFunctionKeysOpenNoContextMenu)
{
    makePanel();
    DesktopWindow window ({ panel.get() }, 500, 300);
    show ("/a", { { "kick.wav", false, 100 } });
    ASSERT_TRUE (giveFocus (table()));
    // With a row selected and focus given, a missing menu can only be down to the keys.
    table().selectRow (0);
    ModalAnswers answers;
    pressKey (table(), juce::KeyPress (juce::KeyPress::F10Key));
    pressKey (table(), juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_TRUE (answers.menus.empty());
}
