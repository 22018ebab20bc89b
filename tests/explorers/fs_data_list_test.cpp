/*
 * Checks how the slot table turns selections, keys, menu choices, drops and new listings into
 * device requests, clipboard contents and messages. Most tests build a table for a path, hand it
 * rows with list, act on it and compare the text lines the api records, in order. The log, the
 * clipboard and the messages belong to the fixture and outlive a single table, so the log is
 * cleared where a later stage needs an exact match. Rows count from 0 while slots carry their own
 * numbers, so row 1 often holds slot 2.
 */
#include <gtest/gtest.h>

#include <thread>

#include "data_slot_fixture.h"
#include "jobs/family_extensions.h"
#include "testing/log_capture.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/modal_answers.h"

using namespace ferrin::testing;

namespace
{
// The menu's items in order, separators as "-", disabled ones marked.
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    // The iterator stays on the menu's own level by default, so the items of a submenu would not
    // be listed.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSeparator ? juce::String ("-") : item.text + (item.isEnabled ? "" : " (off)"));
    }
    return items;
}
} // namespace

TEST_F (DataSlotTest, ContextMenuFollowsTheFirstSelectedEntry)
{
    struct Case
    {
        const char* what;
        std::vector<DataListingEntry> rows;
        bool renameSupported;
        bool clipboardFilled;
        juce::StringArray expected;
    };
    // The third slotEntry argument says whether the slot may be written, and leaving it out gives
    // a writable slot. An unsupported Rename disappears together with its separator, whereas Paste
    // stays in the menu and is merely disabled when the clipboard is empty.
    const std::vector<Case> cases {
        { "empty table", {}, true, false, { "Refresh" } },
        { "occupied, protected", { slotEntry (1, true, false) }, true, false, { "Refresh", "-", "Rename", "-", "Save to Computer", "-", "Copy" } },
        { "occupied, protected, no rename", { slotEntry (1, true, false) }, false, false, { "Refresh", "-", "Save to Computer", "-", "Copy" } },
        { "occupied, writable", { slotEntry (1, true) }, false, false, { "Refresh", "-", "Save to Computer", "-", "Delete", "-", "Copy", "Cut" } },
        { "empty writable, clipboard empty", { slotEntry (1, false) }, true, false, { "Refresh", "-", "Load into slot", "-", "Paste (off)" } },
        { "empty writable, clipboard filled", { slotEntry (1, false) }, true, true, { "Refresh", "-", "Load into slot", "-", "Paste" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        device.setProperty (IDs::dataRename, c.renameSupported, nullptr);
        // The clipboard survives from case to case, and a path left in it would enable Paste where
        // "Paste (off)" is expected.
        clipboard = {};
        if (c.clipboardFilled)
            clipboard.copied = { "/projects/9" };
        auto table = makeTable ("/projects");
        list (*table, c.rows);
        // In the empty table there is no row 0 to select, so the menu is built without an entry
        // and holds Refresh alone.
        table->selectRow (0);
        EXPECT_EQ (describe (table->makeContextMenu()), c.expected);
    }
}

TEST_F (DataSlotTest, DurationAndProtectionCells)
{
    // The expected texts agree with the size divided by 96000, to two decimals: 1000 / 96000 is
    // 0.0104, shown as 0.01, and 4294967295 / 96000 is 44739.24. Sizes as small as 40 or 0 have to
    // give zero, not a negative or wrapped value.
    const std::vector<std::pair<juce::uint32, juce::String>> durations {
        { 64, "0.00 sec" }, { 40, "0.00 sec" }, { 0, "0.00 sec" }, { 1000, "0.01 sec" }, { 96064, "1.00 sec" }, { 0xffffffffu, "44739.24 sec" }, // a size read back from a negative int stays unsigned
    };
    for (const auto& [size, text] : durations)
        EXPECT_EQ (FsDataList::durationText (size), text) << size;
}

// In a narrow column (an 800-pixel window gives the slot table 378 pixels) the Name column gives
// way so that Size and Duration stay whole; where there is room it keeps its 200 pixels.
TEST_F (DataSlotTest, NarrowTablesKeepEveryColumnWholeAndNamesReadable)
{
    struct Case
    {
        // A nameWidth of 0 means that no exact width is expected, just the readable minimum; 200
        // is checked exactly.
        int kind, width, nameWidth;
    };
    const Case cases[] = {
        { FsDataList::sampleKind, 378, 0 },
        { FsDataList::sampleKind, 420, 0 },
        { FsDataList::sampleKind, 600, 200 },
        { FsDataList::projectKind, 330, 0 },
        { FsDataList::projectKind, 500, 200 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + juce::String (c.width));
        auto table = makeTable (c.kind == FsDataList::sampleKind ? "/samples" : "/projects", c.kind);
        table->setSize (c.width, 300);
        auto& header = table->getHeader();
        const auto name = header.getColumnWidth (FsDataList::nameColumn);
        EXPECT_GE (name, FsDataList::readableNameWidth);
        if (c.nameWidth > 0)
            EXPECT_EQ (name, c.nameWidth);
        // A vertical scroll bar takes its thickness from the table's width, so the columns have to
        // fit in what is left or the last one would be partly covered.
        EXPECT_LE (header.getTotalWidth(), c.width - table->getViewport()->getScrollBarThickness()) << "the last column whole";
    }
}

TEST_F (DataSlotTest, PasteFillsFreeWritableSlotsAndLogsWhatFindsNoRoom)
{
    // The capture has to exist before paste runs, or the error about the third slot would be
    // missed.
    ScopedLogCapture logs;
    auto table = makeTable ("/projects");
    // Occupied 1, free 2, protected free 3, occupied 4, free 5: two slots take copies.
    list (*table, { slotEntry (1, true), slotEntry (2, false), slotEntry (3, false, false), slotEntry (4, true), slotEntry (5, false) });
    clipboard.copied = { "/projects/10", "/projects/11", "/projects/12" };
    // The search starts at the selected row, even though slot 1 is occupied, and goes down. Slot
    // 10 goes to 2; 3 is protected and 4 occupied, so 11 goes to 5; nothing is left for 12, which
    // is logged while the two earlier copies stand.
    table->selectRow (0);
    table->paste();

    EXPECT_EQ (api.log, (juce::StringArray { "copy 7:/projects/10 7:/projects/2", "copy 7:/projects/11 7:/projects/5" }));
    EXPECT_TRUE (logs.contains (spdlog::level::err, "Could not find empty slot to insert /projects/12 into."));
    EXPECT_EQ (clipboard.copied.size(), 3u) << "copied slots can be pasted again";
}

TEST_F (DataSlotTest, CopyAfterCutCopiesAndPastedCutSlotsAreNotMovedTwice)
{
    auto table = makeTable ("/projects");
    list (*table, { slotEntry (1, true), slotEntry (2, true), slotEntry (3, false), slotEntry (4, false), slotEntry (5, false) });

    table->selectRow (0);
    table->cutSelected();
    EXPECT_EQ (clipboard.cut, (std::vector<std::string> { "/projects/1" }));
    table->selectRow (1);
    table->copySelected();
    // Copying has to drop the earlier cut, or the paste below would also move slot 1.
    EXPECT_TRUE (clipboard.cut.empty());
    EXPECT_EQ (clipboard.copied, (std::vector<std::string> { "/projects/2" }));

    table->selectRow (2);
    table->paste();
    EXPECT_EQ (api.log, (juce::StringArray { "copy 7:/projects/2 7:/projects/3" }));

    api.log.clear();
    table->selectRow (0);
    // The clipboard still holds slot 2 as copied at this point. The cut has to replace it, since
    // otherwise a copy of slot 2 would show up in the log next to the move.
    table->cutSelected();
    table->selectRow (3);
    table->paste();
    // Slot 5 is still free, so the second paste does nothing because the clipboard was emptied by
    // the first, not for want of room. Repeating the move would read from a slot that has already
    // been given away.
    table->paste();
    EXPECT_EQ (api.log, (juce::StringArray { "move 7:/projects/1 7:/projects/4" }));
    EXPECT_TRUE (clipboard.isEmpty());
}

TEST_F (DataSlotTest, SlotsStayWithinTheirKindOfData)
{
    ScopedLogCapture logs;
    auto samples = makeTable ("/samples", FsDataList::sampleKind);
    list (*samples, { slotEntry (1, false), slotEntry (2, false) });
    clipboard.copied = { "/projects/3" };
    samples->selectRow (0);
    samples->paste();
    // The drag description is an array of the source path followed by slot numbers, and the null
    // component means the drag did not start in this table. The path is wrapped in a var because a
    // bare string literal followed by a single int would match juce::Array's pointer-and-count
    // constructor.
    samples->itemDropped ({ juce::Array<juce::var> { juce::var ("/projects"), 3 }, nullptr, { 5, 10 } });
    EXPECT_TRUE (api.log.isEmpty());
    EXPECT_TRUE (logs.sink().anyContaining ("slots stay within one kind of data"));

    auto bankB = makeTable ("/soundbanks/B", FsDataList::soundKind);
    list (*bankB, { slotEntry (1, false), slotEntry (2, false), slotEntry (3, false) });
    // Two banks are different paths but the same kind of data, so the drop is taken. Several slots
    // may be moved at once here because they come from another path; within one table that is
    // refused.
    bankB->itemDropped ({ juce::Array<juce::var> { "/soundbanks/A", 4, 5 }, nullptr, { 5, 10 } });
    EXPECT_EQ (api.log, (juce::StringArray { "move 7:/soundbanks/A/4 7:/soundbanks/B/1", "move 7:/soundbanks/A/5 7:/soundbanks/B/2" }));
}

TEST_F (DataSlotTest, SlotDropsWithinOneTable)
{
    auto table = makeTable ("/projects");
    list (*table, { slotEntry (1, true), slotEntry (2, true), slotEntry (3, true), slotEntry (4, false), slotEntry (5, false), slotEntry (6, false), slotEntry (7, false) });
    // Gives a y coordinate 5 pixels inside the row, below the header. Row 6 therefore stands for
    // slot 7 in this list.
    const auto rowY = [&] (int row) { return table->getHeaderHeight() + row * table->getRowHeight() + 5; };
    using Details = juce::DragAndDropTarget::SourceDetails;

    table->itemDropped (Details (juce::Array<juce::var> { juce::var ("/projects"), 3 }, table.get(), { 10, rowY (2) }));
    EXPECT_TRUE (api.log.isEmpty()) << "a slot dropped onto itself";

    // Slot 3 goes to the slot under the pointer, 7, and not to the first free one, 4.
    table->itemDropped (Details (juce::Array<juce::var> { juce::var ("/projects"), 3 }, table.get(), { 10, rowY (6) }));
    EXPECT_EQ (api.log, (juce::StringArray { "move 7:/projects/3 7:/projects/7" }));

    api.log.clear();
    table->itemDropped (Details (juce::Array<juce::var> { "/projects", 1, 2 }, table.get(), { 10, rowY (4) }));
    EXPECT_TRUE (api.log.isEmpty());
    EXPECT_EQ (messages, (juce::StringArray { "Error: Warning! Cannot move multiple entries at once." }));

    // The modifier state is global to the process. Alt turns the refused move of two slots into
    // copies, and the state is reset right after the drop so that later drops are not taken for
    // copies.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    table->itemDropped (Details (juce::Array<juce::var> { "/projects", 1, 2 }, table.get(), { 10, rowY (4) }));
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (api.log, (juce::StringArray { "copy 7:/projects/1 7:/projects/5", "copy 7:/projects/2 7:/projects/6" }));

    // Only occupied, readable rows are dragged; the description always names the path.
    table->selectRangeOfRows (2, 4);
    // Rows 2 to 4 hold slots 3, 4 and 5, of which 3 alone is occupied. It still counts as occupied
    // although its move was logged above, because the rows change with a new listing and not with
    // the request.
    const auto description = table->getDragSourceDescription (table->getSelectedRows());
    EXPECT_EQ (juce::JSON::toString (description, true), "[\"/projects\", 3]");
}

TEST_F (DataSlotTest, NotEnoughSlotsMessages)
{
    auto projects = makeTable ("/projects");
    auto banks = makeTable ("/soundbanks/A", FsDataList::soundKind);
    // The first argument is the number requested and the second the number available; each picks
    // its own singular or plural wording.
    EXPECT_EQ (projects->notEnoughSlotsMessage (3, 2), "There are not enough free slots to complete the operation. 3 were requested but only 2 are "
                                                       "available.\n\nPlease start from another slot.");
    EXPECT_EQ (banks->notEnoughSlotsMessage (1, 1), "There are not enough free slots to complete the operation. 1 was requested but only 1 is "
                                                    "available.\n\nPlease start from another slot or choose another bank.");
    // With nothing available the counts are left out, and only the bank table suggests another
    // bank. The space at the end is part of the compared text.
    EXPECT_EQ (banks->notEnoughSlotsMessage (2, 0), "There are no free slots available to complete the operation.\n\nPlease choose another bank. ");
    EXPECT_EQ (projects->notEnoughSlotsMessage (2, 0), "There are no free slots available to complete the operation.");
}

TEST_F (DataSlotTest, RoomAtSlotAndFreeSlotCount)
{
    auto table = makeTable ("/projects");
    list (*table, { slotEntry (1, true), slotEntry (2, false, false), slotEntry (3, true), slotEntry (5, false), slotEntry (6, true) });
    // There is no slot 4 in the list. Starting at 3, which is occupied, there is still room
    // because 5 is free. Starting at 2, slots 2 and 5 are counted although 2 is protected. Slot 4
    // itself gives no room even though one free slot follows, so the two results can disagree for
    // a number that is not listed.
    const std::vector<std::tuple<int, bool, int>> cases {
        // slot, room from it on, free slots from it on (protection not counted)
        { 1, true, 2 },
        { 2, true, 2 },
        { 3, true, 1 },
        { 5, true, 1 },
        { 6, false, 0 },
        { 4, false, 1 },
        { 9, false, 0 },
    };
    for (const auto& [slot, room, free] : cases)
    {
        EXPECT_EQ (table->hasRoomAtSlot (slot), room) << slot;
        EXPECT_EQ (table->countFreeSlotsFrom (slot), free) << slot;
    }
}

TEST_F (DataSlotTest, DroppedFilesAreCheckedByDataKind)
{
    // Product type 14's family takes its own projects; samples go by audio extension with its dot.
    auto projects = makeTable ("/projects");
    auto samples = makeTable ("/samples", FsDataList::sampleKind);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Builds the path from the extension registered for product type 14, so the cases follow that
    // table instead of repeating its extensions.
    const auto own = [] (int fileType) { return juce::String ("/x/song.") + fileExtensionFor (14, fileType); };
    // A drop is accepted or refused as a whole: one unsuitable file rejects the others with it.
    // Letter case does not matter, and a folder is taken by both tables; the temporary directory
    // serves as one that exists, unlike the made-up /x paths.
    const std::vector<std::tuple<juce::StringArray, bool, bool>> cases {
        // dropped, accepted by the project table, accepted by the sample table
        { { own (FileType::project) }, true, false },
        { { own (FileType::project).toUpperCase() }, true, false },
        { { own (FileType::pattern) }, false, false },
        { { own (FileType::kit) }, false, false },
        { { own (FileType::project), "/x/kick.wav" }, false, false },
        { { "/x/kick.wav" }, false, true },
        { { "/x/KICK.WAV" }, false, true },
        { { "/x/kick.wav", "/x/notes.txt" }, false, false },
        { { "/x/song.xyz" }, false, false },
        { { "/x/noextension" }, false, false },
        { { folder.getFullPathName() }, true, true },
    };
    for (const auto& [paths, project, sample] : cases)
    {
        SCOPED_TRACE (paths.joinIntoString (","));
        EXPECT_EQ (projects->checkDroppedFiles (paths), project);
        EXPECT_EQ (samples->checkDroppedFiles (paths), sample);
    }

    // The same wav file was accepted above, so the refusal comes from the missing device.
    devices.removeAllChildren (nullptr);
    EXPECT_FALSE (samples->checkDroppedFiles ({ "/x/kick.wav" })) << "no device takes nothing";
}

TEST_F (DataSlotTest, RowsOfThePreviousPathTakeNoAction)
{
    ModalAnswers answers;
    // The queued answer would confirm a removal, so if the table wrongly asked, the request would
    // go through and appear in the log.
    answers.queueQuestion (1);
    auto table = makeTable ("/projects");
    list (*table, { slotEntry (1, true), slotEntry (2, true) });
    table->setPath ("/presets");
    ASSERT_EQ (table->getNumRows(), 2) << "the project rows stay shown until the presets arrive";

    table->selectRow (0);
    table->deleteKeyPressed (0);
    table->copySelected();
    // No question was shown, so deletion stops before asking and not merely before sending.
    EXPECT_TRUE (answers.questions.empty());
    EXPECT_TRUE (api.log.isEmpty());
    EXPECT_TRUE (clipboard.isEmpty());
    EXPECT_EQ (describe (table->makeContextMenu()), (juce::StringArray { "Refresh" }));

    // The third argument names the path the listing belongs to; without it the rows count for the
    // table's current path. This one arrives after the switch to the presets, so it must not make
    // the old rows usable again.
    list (*table, { slotEntry (1, true), slotEntry (2, true) }, "/projects"); // a late listing of the old path
    table->deleteKeyPressed (0);
    EXPECT_TRUE (api.log.isEmpty());

    // Rows for the current path have arrived, so actions work again. The answer queued at the
    // start is still unused and now confirms the removal of slot 4, under the new path.
    list (*table, { slotEntry (4, true) });
    table->selectRow (0);
    table->deleteKeyPressed (0);
    EXPECT_EQ (answers.questions.size(), 1u);
    EXPECT_EQ (answers.questions[0].title, "Remove entries?");
    EXPECT_EQ (api.log, (juce::StringArray { "clear 7:/presets/4" }));
}

// One table shows every data source and bank: a row chosen in one names another entry in the
// next, so the choice stays with its path; a new listing of the same path keeps the chosen slot
// wherever its row moved.
TEST_F (DataSlotTest, SelectionStaysWithThePathItWasMadeIn)
{
    struct Case
    {
        const char* from;
        const char* to;
    };
    for (const auto& c : { Case { "/projects", "/samples" }, Case { "/soundbanks/A", "/soundbanks/B" } })
    {
        api.log.clear();
        auto table = makeTable (c.from);
        list (*table, { slotEntry (1, true), slotEntry (2, true) });
        table->selectRow (0);
        table->setPath (c.to);
        // The new rows have the same slot numbers as the old ones, so a selection kept by row or
        // by slot alone would now point at another entry.
        list (*table, { slotEntry (1, true, true, 100, "Kick deep"), slotEntry (2, true) });
        EXPECT_EQ (table->getNumSelectedRows(), 0) << c.to;

        ModalAnswers answers;
        // A confirming answer is ready, so a selection that survived the switch would end in a
        // logged removal.
        answers.queueQuestion (1);
        table->deleteKeyPressed (0);
        EXPECT_TRUE (api.log.isEmpty()) << c.to << ": " << api.log.joinIntoString (", ");
    }

    auto table = makeTable ("/projects");
    list (*table, { slotEntry (1, true), slotEntry (2, true), slotEntry (3, true) });
    table->selectRow (1);
    // The added slot 0 pushes slot 2 from row 1 to row 2. A selection kept by row number would now
    // mean slot 1, and the removal below would hit the wrong slot.
    list (*table, { slotEntry (0, true), slotEntry (1, true), slotEntry (2, true), slotEntry (3, true) });
    EXPECT_EQ (table->getNumSelectedRows(), 1);
    EXPECT_TRUE (table->isRowSelected (2)) << "slot 2 moved down a row";

    api.log.clear();
    ModalAnswers answers;
    answers.queueQuestion (1);
    table->deleteKeyPressed (0);
    EXPECT_EQ (api.log, (juce::StringArray { "clear 7:/projects/2" }));

    // A row chosen among the projects still shown while the presets come chooses no preset.
    table->setPath ("/presets");
    // The path is already "/presets" while the rows are still projects, so this choice has to be
    // dropped when the presets arrive, even though it was made after setPath.
    table->selectRow (0);
    list (*table, { slotEntry (1, true), slotEntry (2, true) });
    EXPECT_EQ (table->getNumSelectedRows(), 0);
}

// One table shows the projects, the presets and the samples (and every bank): each path comes back
// scrolled as it was left, and one shown for the first time starts at the top.
TEST_F (DataSlotTest, EachPathKeepsItsOwnScrollPosition)
{
    std::vector<DataListingEntry> slots;
    // The list is long enough for row 999 to be scrolled to the top, with plenty of rows after it.
    for (int slot = 1; slot <= 2000; ++slot)
        slots.push_back (slotEntry (slot, true));
    auto table = makeTable ("/projects");
    list (*table, slots);
    // Looks up the entry one pixel below the header, which is the topmost visible row, and reads
    // its slot. Slots start at 1 here, so scrolling to row 999 shows slot 1000.
    const auto topSlot = [&] { return table->getEntry (table->getRowContainingPosition (10, table->getHeaderHeight() + 1))->slot; };
    const auto scrollTo = [&] (int row) { table->getViewport()->setViewPosition (0, row * table->getRowHeight()); };
    scrollTo (999);
    ASSERT_EQ (topSlot(), 1000);

    struct Step
    {
        const char* path;
        int topBefore;   // shown at the top once the path's rows are in
        int scrollToRow; // -1: left where it is
    };
    // The samples start at slot 1 and are left at row 499, so they come back at slot 500. The
    // projects were left at slot 1000 before the first step and have to return there twice, with
    // other paths shown in between.
    const Step steps[] = {
        { "/samples", 1, 499 },
        { "/projects", 1000, -1 },
        { "/presets", 1, -1 },
        { "/samples", 500, -1 },
        { "/projects", 1000, -1 },
    };
    for (const auto& step : steps)
    {
        table->setPath (step.path);
        // The position is checked after the listing, since a change of path alone leaves the
        // previous path's rows in place.
        list (*table, slots);
        EXPECT_EQ (topSlot(), step.topBefore) << step.path;
        if (step.scrollToRow >= 0)
            scrollTo (step.scrollToRow);
    }
}

TEST_F (DataSlotTest, FailedRenamePutsTheOldNameBackOnTheRenamedSlot)
{
    auto table = makeTable ("/projects");
    list (*table, { slotEntry (1, true, true, 0, "One"), slotEntry (2, true, true, 0, "Two") });
    // Cell components may not exist straight after the listing, so messages are pumped until row 1
    // has its label.
    ASSERT_TRUE (pumpUntil ([&] { return table->getCellComponent (FsDataList::nameColumn, 1) != nullptr; }));
    auto* label = dynamic_cast<juce::Label*> (table->getCellComponent (FsDataList::nameColumn, 1));
    ASSERT_NE (label, nullptr);

    table->performMenuItem (FsDataList::renameItem, 1);
    EXPECT_TRUE (label->isBeingEdited());
    // Passing true discards what is in the editor. The test then sets the label's text itself,
    // without notification, and calls labelTextChanged once by hand, so each edit is handled
    // exactly once.
    label->hideEditor (true);

    label->setText ("   ", juce::dontSendNotification);
    table->labelTextChanged (label);
    // A name of spaces only counts as empty: the old name returns and no request is sent.
    EXPECT_EQ (label->getText(), "Two");
    EXPECT_TRUE (api.log.isEmpty());

    label->setText ("  Renamed ", juce::dontSendNotification);
    table->labelTextChanged (label);
    EXPECT_EQ (api.log, (juce::StringArray { "rename 7:/projects/2 Renamed" }));
    // The trimmed name is shown at once, before the device has answered, which is why a refusal
    // has to undo it.
    EXPECT_EQ (table->getEntry (1)->name, "Renamed");

    // A refresh reorders the rows before the device's refusal arrives, from another thread.
    list (*table, { slotEntry (2, true, true, 0, "Renamed"), slotEntry (1, true, true, 0, "One") });
    // Runs the stored failure callback on another thread and waits for it to finish. The message
    // and the old name reach the table through the message loop, so the test pumps before checking
    // them.
    std::thread ([&] { api.renameFailures.front()(); }).join();
    ASSERT_TRUE (pumpUntil ([&] { return ! messages.isEmpty(); }));
    EXPECT_EQ (messages, (juce::StringArray { "Rename failed: Couldn't rename file" }));
    // Slot 2 is now in row 0. Putting the name back by the row used for the rename would have
    // overwritten "One" in row 1.
    EXPECT_EQ (table->getEntry (0)->name, "Two");
    EXPECT_EQ (table->getEntry (1)->name, "One");
}

TEST_F (DataSlotTest, KeysAndMenuActions)
{
    ModalAnswers answers;
    auto table = makeTable ("/projects");
    // The command modifier is Ctrl on Windows and Linux and Cmd on macOS.
    const auto ctrl = [] (char c) { return juce::KeyPress (c, juce::ModifierKeys::commandModifier, 0); };
    // The key counts as handled even when there is nothing to select.
    EXPECT_TRUE (table->keyPressed (ctrl ('a')));
    EXPECT_EQ (table->getNumSelectedRows(), 0) << "an empty table selects nothing";
    list (*table, { slotEntry (1, true), slotEntry (2, true), slotEntry (3, false) });

    EXPECT_TRUE (table->keyPressed (ctrl ('a')));
    EXPECT_EQ (table->getNumSelectedRows(), 3);
    // The empty slot 3 is included: copy and cut take each selected row, whereas a drag leaves
    // empty ones out.
    const std::vector<std::string> all { "/projects/1", "/projects/2", "/projects/3" };
    EXPECT_TRUE (table->keyPressed (ctrl ('c')));
    EXPECT_EQ (clipboard.copied, all);
    EXPECT_TRUE (table->keyPressed (ctrl ('x')));
    EXPECT_EQ (clipboard.cut, all);
    EXPECT_TRUE (table->keyPressed (ctrl ('d')));
    EXPECT_EQ (table->getNumSelectedRows(), 0);

    // Save two slots into a folder; load a file into the empty slot.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    answers.queueFiles ({ folder });
    table->selectRangeOfRows (0, 1);
    // Row 0 is passed, but both selected slots are saved. One folder is asked for and used for the
    // two requests, which carry "several" in the log.
    table->performMenuItem (FsDataList::saveItem, 0);
    EXPECT_EQ (answers.fileChoices.back().title, "Save in folder");
    const auto file = folder.getChildFile ("song.prj");
    answers.queueFiles ({ file });
    table->selectRow (2);
    table->performMenuItem (FsDataList::loadItem, 2);
    EXPECT_EQ (answers.fileChoices.back().title, "Load");
    // Loading a file into a slot is logged as a download and saving as an upload, so the direction
    // is named from the computer's files outwards.
    EXPECT_EQ (api.log, (juce::StringArray { "upload 7:/projects/1 " + folder.getFullPathName() + " several", "upload 7:/projects/2 " + folder.getFullPathName() + " several", "download 7:/projects/3 " + file.getFullPathName() }));
    // lastFolder holds the file that was picked, not the folder around it.
    EXPECT_EQ (table->lastFolder, file);
}

TEST_F (DataSlotTest, OnlyTheLatestSelectingTableKeepsItsSelection)
{
    // The last argument is the list's id, by which the shared selection tells the two tables apart
    // although they show the same path.
    auto left = makeTable ("/projects", FsDataList::projectKind, 1);
    auto right = makeTable ("/projects", FsDataList::projectKind, 2);
    for (auto* table : { left.get(), right.get() })
        list (*table, { slotEntry (1, true), slotEntry (2, true) });

    left->selectRow (0);
    EXPECT_TRUE (left->holdsSelection);
    EXPECT_EQ (selection.getCurrent().side, "R");
    EXPECT_EQ (selection.getCurrent().listId, 1);

    // The new selection replaces the left table's in the shared state, and the left table answers
    // by clearing its rows. Without that, an action could apply to rows in both.
    right->selectRow (1);
    EXPECT_TRUE (right->holdsSelection);
    EXPECT_FALSE (left->holdsSelection);
    EXPECT_EQ (left->getNumSelectedRows(), 0);
    EXPECT_EQ (right->getNumSelectedRows(), 1);
}

TEST_F (DataSlotTest, RightClickShowsTheMenuOfTheClickedSlot)
{
    ModalAnswers answers;
    // The answer is queued before the click because it is taken when the menu opens.
    answers.queueMenu (FsDataList::copyItem);
    auto table = makeTable ("/projects");
    list (*table, { slotEntry (1, false), slotEntry (2, true) });
    DesktopMouse mouse (*table);
    // The point lies 10 pixels into row 1, which is slot 2. Nothing was selected beforehand, so
    // the click itself has to select the row; the occupied slot's items and the copied path show
    // that it did.
    mouse.click ({ 60, table->getHeaderHeight() + table->getRowHeight() + 10 }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpUntil ([&] { return answers.menus.size() == 1; }));
    EXPECT_EQ (answers.menus[0], (juce::StringArray { "Refresh", "Rename", "Save to Computer", "Delete", "Copy", "Cut" }));
    EXPECT_EQ (clipboard.copied, (std::vector<std::string> { "/projects/2" }));
}
