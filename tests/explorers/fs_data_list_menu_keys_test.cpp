// The slot table's context menu, and "Save to Computer" in it, by keyboard alone.
#include "data_slot_fixture.h"
#include "menu_keys.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/menu_key_player.h"

using namespace ferrin::testing;

TEST_F (DataSlotTest, MenuKeysOpenTheContextMenuAtTheRowAndSaveToComputerQueuesTheUpload)
{
    auto table = makeTable ("/projects");
    DesktopWindow window ({ table.get() }, 500, 300);
    list (*table, { slotEntry (1, true), slotEntry (2, true), slotEntry (3, false) });
    const auto chosen = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (const auto& c : menuKeyCases)
    {
        // The log outlives the loop, so an upload left from the previous key would end the wait
        // below at once and pass as this key's result.
        api.log.clear();
        ASSERT_TRUE (giveFocus (*table));
        table->selectRow (1);
        // With the pointer elsewhere, a menu placed at the mouse would not match the row's area
        // checked below.
        movePointerAside();
        RealMenus answers;
        answers.queueFiles ({ chosen });
        // "Refresh", "Rename", then "Save to Computer".
        MenuKeyPlayer player ({ juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::downKey),
                                juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::returnKey) });
        ASSERT_TRUE (pressMenuKey (*table, c.key)) << c.name;
        ASSERT_TRUE (pumpUntil ([&] { return ! api.log.isEmpty(); })) << c.name;

        ASSERT_EQ (answers.menus.size(), 1u) << c.name;
        EXPECT_EQ (answers.menus[0], (juce::StringArray { "Refresh", "Rename", "Save to Computer", "Delete", "Copy", "Cut" })) << c.name;
        EXPECT_EQ (answers.targets[0], table->localAreaToGlobal (table->getRowPosition (1, true))) << c.name;
        // Row 1 holds slot 2, hence the path; the log calls saving from the device to the computer
        // an upload.
        EXPECT_EQ (api.log, juce::StringArray ("upload 7:/projects/2 " + chosen.getFullPathName())) << c.name;
        // Focus has to return to the table after the menu closes, or the next key press would miss
        // it.
        EXPECT_TRUE (pumpUntil ([&] { return table->hasKeyboardFocus (false); })) << c.name;
    }
}
