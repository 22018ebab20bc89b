// A keyboard user who closes a dialog of the device table with Escape goes on from the table: the
// focus is back where it was, so Delete and Tab work at once.
#include "device_explorer_fixture.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/dialog_closer.h"
#include "testing/ui/drag_host_window.h"
#include "ui/widgets/table_small_label.h"

using namespace ferrin::testing;

TEST_F (DeviceExplorerTest, EscapeFromEachDialogGivesTheFocusBackToTheTable)
{
    makePanel();
    DesktopWindow window ({ panel.get() }, 500, 300);
    show ("/", { { "Drums", true }, { "kick.wav", false, 100 }, { "snare.wav", false, 200 } });

    struct Case
    {
        const char* dialog;
        std::function<void()> open;
    };
    const Case cases[] = {
        { "Remove files?", [&] { pressKey (table(), juce::KeyPress (juce::KeyPress::deleteKey)); } },
        { "Create new folder", [&] { panel->createFolder(); } },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (giveFocus (table()));
        table().selectRow (1);
        DialogCloser closer;
        c.open();
        EXPECT_EQ (closer.closedDialog(), c.dialog);
        EXPECT_TRUE (closer.dialogHadFocus()) << c.dialog;
        EXPECT_TRUE (table().hasKeyboardFocus (false)) << c.dialog;
        // Nothing was removed or made.
        EXPECT_TRUE (api.removes.empty() && api.directDeletes.empty() && api.folders.empty()) << c.dialog;
    }

    // The rename editor closed with Escape.
    ASSERT_TRUE (giveFocus (table()));
    ASSERT_TRUE (table().startRename (1));
    auto* label = dynamic_cast<TableSmallLabel*> (table().getCellComponent (MachineFileTableListComponent::nameColumn, 1));
    ASSERT_NE (label, nullptr);
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return editor->hasKeyboardFocus (false); }));
    pressKey (*editor, juce::KeyPress (juce::KeyPress::escapeKey));
    // The editor hears of Escape through a posted message.
    ASSERT_TRUE (pumpUntil ([&] { return label->getCurrentTextEditor() == nullptr; }));
    EXPECT_TRUE (table().hasKeyboardFocus (false));
    EXPECT_TRUE (api.renames.empty());
}
