// Escape from the slot table's "Remove entries?" leaves the focus in the table, as every dialog does.
#include "data_slot_fixture.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/dialog_closer.h"
#include "testing/ui/drag_host_window.h"
#include "ui/widgets/table_small_label.h"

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

// The rename editor closed either way leaves the focus in the table, on the renamed row.
TEST_F (DataSlotTest, ClosingTheRenameEditorByKeyGivesTheFocusBackToTheTable)
{
    auto table = makeTable ("/projects");
    DesktopWindow window ({ table.get() }, 500, 300);
    list (*table, { slotEntry (1, true), slotEntry (2, true) });

    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool renames;
    };
    const Case cases[] = {
        { "Escape", juce::KeyPress (juce::KeyPress::escapeKey), false },
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), true },
    };
    for (const auto& c : cases)
    {
        api.log.clear();
        ASSERT_TRUE (giveFocus (*table));
        table->selectRow (1);
        table->performMenuItem (FsDataList::renameItem, 1);
        auto* label = dynamic_cast<TableSmallLabel*> (table->getCellComponent (FsDataList::nameColumn, 1));
        ASSERT_NE (label, nullptr);
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << c.name;
        ASSERT_TRUE (pumpUntil ([&] { return editor->hasKeyboardFocus (false); })) << c.name;
        editor->setText ("Renamed " + juce::String (c.name));
        pressKey (*editor, c.key);
        // The editor hears of Return and Escape through a posted message.
        ASSERT_TRUE (pumpUntil ([&] { return label->getCurrentTextEditor() == nullptr; })) << c.name;
        EXPECT_TRUE (table->hasKeyboardFocus (false)) << c.name;
        EXPECT_EQ (api.log.size(), c.renames ? 1 : 0) << c.name;
        // Keys work on at once: Delete asks about the row.
        DialogCloser closer;
        pressKey (*table, juce::KeyPress (juce::KeyPress::deleteKey));
        EXPECT_EQ (closer.closedDialog(), "Remove entries?") << c.name;
    }
}
