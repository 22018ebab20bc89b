// Escape from the slot table's "Remove entries?" leaves the focus in the table, as every dialog does.
#include "data_slot_fixture.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/dialog_closer.h"
#include "testing/ui/drag_host_window.h"

using namespace ferrin::testing;

TEST_F (DataSlotTest, EscapeFromRemoveEntriesGivesTheFocusBackToTheTable)
{
    auto table = makeTable ("/projects");
    DesktopWindow window ({ table.get() }, 500, 300);
    list (*table, { slotEntry (1, true), slotEntry (2, true) });
    ASSERT_TRUE (giveFocus (*table));
    table->selectRow (0);

    DialogCloser closer;
    pressKey (*table, juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (closer.closedDialog(), "Remove entries?");
    EXPECT_TRUE (closer.dialogHadFocus());
    EXPECT_TRUE (table->hasKeyboardFocus (false));
    EXPECT_TRUE (api.log.isEmpty());
}
