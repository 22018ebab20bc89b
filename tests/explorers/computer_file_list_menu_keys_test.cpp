// The computer table's context menu opens from the keyboard at the selected row.
#include "computer_browser_fixture.h"
#include "menu_keys.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/menu_key_player.h"

using namespace ferrin::testing;

TEST_F (ComputerBrowserTest, MenuKeysOpenTheContextMenuAtTheSelectedRow)
{
    makeFile ("a.txt");
    makeFile ("b.txt");
    makeBrowser (root);
    DesktopWindow window ({ browser.get() }, 640, 400);
    ASSERT_TRUE (scanned (2));
    auto& table = browser->getTable();

    for (const auto& c : menuKeyCases)
    {
        ASSERT_TRUE (giveFocus (table));
        table.selectRow (rowOf ("b.txt"));
        movePointerAside();
        // The recorder and the player are built anew for each key, so the count of one menu
        // checked below belongs to this pass alone.
        RealMenus answers;
        MenuKeyPlayer player ({ juce::KeyPress (juce::KeyPress::escapeKey) });
        ASSERT_TRUE (pressMenuKey (table, c.key)) << c.name;
        // Both halves are needed: before the menu appears no component is modal either, so the
        // second half alone could pass too early.
        ASSERT_TRUE (pumpUntil ([&] { return player.menuOpened() && juce::Component::getCurrentlyModalComponent() == nullptr; })) << c.name;

        ASSERT_EQ (answers.menus.size(), 1u) << c.name;
        EXPECT_EQ (answers.menus[0], (juce::StringArray { "Delete", "Create Folder", "Refresh", "Reveal in Explorer" })) << c.name;
        // The expected target is the selected row's rectangle converted to screen coordinates, so
        // a menu placed at the pointer would fail here.
        EXPECT_EQ (answers.targets[0], table.localAreaToGlobal (table.getRowPosition (rowOf ("b.txt"), true))) << c.name;
        EXPECT_EQ (table.getNumSelectedFiles(), 1) << c.name;
        EXPECT_TRUE (pumpUntil ([&] { return table.hasKeyboardFocus (false); })) << c.name;
    }
}
