// A keyboard user reaches the queue's menu as the other tables', and removes a finished row with it.
#include <gtest/gtest.h>

#include "explorers/ferrin_queue_list_box.h"
#include "menu_keys.h"
#include "state/identifiers.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/menu_key_player.h"

namespace
{
using namespace ferrin::testing;

const Locurl deviceFile (5, "/samples/drums", "kick.wav", false, 1000);
const Locurl computerFolder (LocurlLocation::computer, "/home/user/Music", "", true, 0);

class QueueMenuKeys : public LookAndFeelTest
{
protected:
    QueueMenuKeys() { view.setSize (900, 200); }

    RecordingFacade api;
    juce::ValueTree keepInView { IDs::KEEPINVIEW };
    // Members are built in the order they are declared, so api and keepInView must stay above the
    // view that is constructed from them.
    FerrinQueueListBox view { api, keepInView };
};

TEST_F (QueueMenuKeys, OpenTheRowsMenuAtTheSelectedRowAndRemoveTheRow)
{
    DesktopWindow window ({ &view }, 900, 200);
    for (const auto& c : menuKeyCases)
    {
        // Each round waits for "removeTask 1", so the calls of the round before must go first or
        // the wait would end at once on an old entry.
        api.calls.clear();
        for (int i = 0; i < 3; ++i)
            api.add (FerrinTaskType::copy, deviceFile, computerFolder, 1000)->status = FerrinTaskStatus::done;
        // Carries out the pending update now, so that the three rows exist before row 1 is
        // selected.
        view.handleUpdateNowIfNeeded();
        ASSERT_TRUE (giveFocus (view)) << c.name;
        // The middle one of three rows, so "removeTask 1" can't be met by a menu that acts on the
        // first or the last row.
        view.selectRow (1);
        movePointerAside();
        RealMenus answers;
        // The first item: "Remove".
        MenuKeyPlayer player ({ juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::returnKey) });
        ASSERT_TRUE (pressMenuKey (view, c.key)) << c.name;
        ASSERT_TRUE (pumpUntil ([&] { return api.calls.contains ("removeTask 1"); })) << c.name;

        ASSERT_EQ (answers.menus.size(), 1u) << c.name;
        EXPECT_EQ (answers.menus[0], (juce::StringArray { "Remove", "Keep active ferrin in view", "Auto clear finished ferrins" }))
            << c.name;
        // The menu is aimed at the row's rectangle in screen coordinates, not at the pointer.
        EXPECT_EQ (answers.targets[0], view.localAreaToGlobal (view.getRowPosition (1, true))) << c.name;
        EXPECT_TRUE (player.menuOpened()) << c.name;
        EXPECT_TRUE (pumpUntil ([&] { return view.hasKeyboardFocus (true); })) << c.name;

        // The next key starts from an empty queue, so its three tasks are rows 0 to 2 again.
        while (api.tasks.size() > 0)
            api.removeTask (0);
        view.handleUpdateNowIfNeeded();
    }
}

// With no row selected the keys give the menu of the background, without a row's items.
TEST_F (QueueMenuKeys, WithoutASelectedRowTheBackgroundsMenu)
{
    DesktopWindow window ({ &view }, 900, 200);
    api.add (FerrinTaskType::copy, deviceFile, computerFolder, 1000)->status = FerrinTaskStatus::done;
    view.handleUpdateNowIfNeeded();
    ASSERT_TRUE (giveFocus (view));
    // Says outright that no row is selected, since the key press works on the selection.
    view.deselectAllRows();
    ModalAnswers answers;
    ASSERT_TRUE (pressMenuKey (view, MenuKey::shiftF10));
    ASSERT_EQ (answers.menus.size(), 1u);
    EXPECT_EQ (answers.menus[0], (juce::StringArray { "Keep active ferrin in view", "Auto clear finished ferrins" }));
}
} // namespace
