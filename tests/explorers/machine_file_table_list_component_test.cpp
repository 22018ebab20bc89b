// The device file table inside its panel: navigation, renaming, deleting, the context menu, the
// sample column and the shared selection.
#include <gtest/gtest.h>

#include <thread>

#include "device_explorer_fixture.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/modal_answers.h"
#include "ui/widgets/table_small_label.h"

namespace
{
using ferrin::testing::ModalAnswers;
using ferrin::testing::pumpUntil;

// Builds a single click at the component's origin, with the given modifiers and no drag. The tests
// pass it straight to the table's handlers, so the click count stays 1 even where a double click
// is meant.
juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return { source, {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, {}, now, 1, false };
}

TEST (DeviceFolderText, DotDotPartsTakeTheirFolderAlongAndEveryTextEnds)
{
    // Only a last part that is exactly ".." takes its folder along: "/a/x.." stays as it is. Text
    // without a leading slash ends at the root. For "/a/b/../.." one step removes the final ".."
    // together with the part before it, which is the other "..", and so leaves "/a/b".
    const std::pair<const char*, const char*> cases[] = {
        { "/a/b/..", "/a" }, { "/..", "/" }, { "", "/" }, { "..", "/" }, { "x..", "/" }, { "/a/..", "/" }, { "/a/x..", "/a/x.." }, { "a/..", "/" }, { "/a/b", "/a/b" }, { "relative", "/" }, { "/a/b/../..", "/a/b" }, // one ".." at a time, as a path text only ever ends in one
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (MachineFileTableListComponent::resolveFolder (text), expected) << text;
}

TEST (DeviceFolderText, SampleCountOfAFileSize)
{
    // The cases follow (size - 64) / 2, rounded down: 1000 gives 936 / 2 = 468, 66 gives 1 and 65
    // gives 0. Sizes below 64, such as 10 or 0, must give "0" and not a negative count.
    const std::pair<juce::int64, const char*> cases[] = { { 1000, "468" }, { 64, "0" }, { 65, "0" }, { 66, "1" }, { 10, "0" }, { 0, "0" } };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ (MachineFileTableListComponent::sampleCountText (size), expected) << size;
}

// The folder is kept in three places, the table, the cwd property of the column and the panel.
// Each has to hold the resolved folder, not the text that was typed, or they would drift apart
// after something like "/a/b/..".
TEST_F (DeviceExplorerTest, SetPathMirrorsTheFolderInTheColumnAndPathBox)
{
    makePanel();
    const std::pair<const char*, const char*> cases[] = { { "/a/b/..", "/a" }, { "/..", "/" }, { "/a/b", "/a/b" }, { "", "/" }, { "..", "/" } };
    for (const auto& [text, expected] : cases)
    {
        table().setPath (text);
        EXPECT_EQ (table().getPath(), expected) << text;
        EXPECT_EQ (column[IDs::cwd].toString(), expected) << text;
        EXPECT_EQ (panel->getCurrentPath(), expected) << text;
    }
}

TEST_F (DeviceExplorerTest, EnteringAFolderAppendsItsNameAndNamesThatNoPathCanHoldStay)
{
    makePanel();
    struct Case
    {
        const char* from;
        const char* name;
        const char* expected;
    };
    // From the root the result is "/b", with no doubled slash. "..", "." and "c/d" leave the table
    // where it is, since joined to the path they would name some other folder than the row shown.
    // "x.." merely ends in dots and is entered like any other name.
    const Case cases[] = {
        { "/a", "b", "/a/b" },
        { "/", "b", "/b" },
        { "/a", "..", "/a" },
        { "/a", ".", "/a" },
        { "/a", "x..", "/a/x.." },
        { "/a", "c/d", "/a" },
    };
    for (const auto& c : cases)
    {
        // The folder is set anew for each case, because a successful entry in the case before has
        // moved the table away.
        table().setPath (c.from);
        show (c.from, { { c.name, true } });
        table().cellDoubleClicked (0, MachineFileTableListComponent::nameColumn, mouseEvent (table(), {}));
        EXPECT_EQ (table().getPath(), c.expected) << c.from << " + " << c.name;
    }

    // A file row is not entered; Return on a folder row enters it.
    show ("/a", { { "kick.wav", false }, { "kit", true } });
    table().cellDoubleClicked (0, 2, mouseEvent (table(), {}));
    EXPECT_EQ (table().getPath(), "/a");
    table().returnKeyPressed (1);
    EXPECT_EQ (table().getPath(), "/a/kit");
}

// Going up at the root must not leave a name behind, as there is no folder that was left. From
// "/a/b" the column keeps "b", the last part of the old path, under selectAfterRefresh.
TEST_F (DeviceExplorerTest, GoUpLeavesTheRootAloneAndNamesTheFolderLeft)
{
    makePanel();
    table().goUp();
    EXPECT_EQ (table().getPath(), "/");
    EXPECT_FALSE (column.hasProperty (IDs::selectAfterRefresh));

    table().setPath ("/a/b");
    panel->goUp();
    EXPECT_EQ (table().getPath(), "/a");
    EXPECT_EQ (column[IDs::selectAfterRefresh].toString(), "b");
}

TEST_F (DeviceExplorerTest, GoUpButtonFollowsOnlyTheTablesChangeMessage)
{
    makePanel();
    table().setPath ("/a");
    // A ChangeBroadcaster normally delivers its message later, through the message loop. Sending
    // it synchronously makes the button follow now, and since the loop does not run in this test,
    // the states before and after the message can be told apart.
    table().sendSynchronousChangeMessage();
    EXPECT_TRUE (panel->getGoUpButton().isEnabled());

    table().goUp();
    EXPECT_EQ (panel->getCurrentPath(), "/");
    EXPECT_TRUE (panel->getGoUpButton().isEnabled()) << "before the change message";
    table().sendSynchronousChangeMessage();
    EXPECT_FALSE (panel->getGoUpButton().isEnabled());

    // The reverse direction: the folder is no longer the root, but the button stays disabled until
    // the message arrives.
    table().setPath ("/b");
    EXPECT_FALSE (panel->getGoUpButton().isEnabled());
    table().sendSynchronousChangeMessage();
    EXPECT_TRUE (panel->getGoUpButton().isEnabled());
}

TEST_F (DeviceExplorerTest, PathBoxListsEachVisitedFolderOnce)
{
    makePanel();
    // A copy of the folders already visited while the panel was set up. The expectation below is
    // built on it, so it holds whatever the set-up visited.
    const auto before = panel->getHistory();
    for (const auto* folder : { "/a", "/b", "/a" })
        table().setPath (folder);

    auto& box = panel->getPathBox();
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        items.add (box.getItemText (i));
        // The ids run from 1 in the order of the list. They cannot start at 0, which a JUCE
        // ComboBox reserves for "nothing selected".
        EXPECT_EQ (box.getItemForIndex (i)->itemID, i + 1);
    }
    juce::StringArray expected;
    for (const auto& folder : before)
        expected.add (folder);
    // The box shows the visited folders without duplicates and sorted, both with regard to case.
    // "/a" is visited twice but expected once, and the box's text is still "/a", the folder
    // visited last.
    expected.addArray ({ "/a", "/b" });
    expected.removeDuplicates (false);
    expected.sort (false);
    EXPECT_EQ (items, expected);
    EXPECT_EQ (box.getText(), "/a");
    EXPECT_EQ ((int) panel->getHistory().size(), expected.size());

    // A new connection forgets the folders; the box keeps them until the next navigation.
    devices.getChild (0).setProperty (IDs::connected, false, nullptr);
    // The history is emptied at once when the connected property changes, while the box is filled
    // again only by setPath. That is why "/c" is then its only item.
    EXPECT_TRUE (panel->getHistory().empty());
    table().setPath ("/c");
    EXPECT_EQ (panel->getPathBox().getNumItems(), 1);
}

TEST_F (DeviceExplorerTest, RenameAsksForTheNewNameAndKeepsTheSoundExtension)
{
    makePanel();
    show ("/a", { { "kick.pt-snd" }, { "kick.wav" } });
    // With no component to reuse the table makes a new one, and the caller owns it. The plain
    // pointer is checked first and then handed to the unique_ptr, which deletes it at the end of
    // the test.
    auto* label = dynamic_cast<TableSmallLabel*> (table().refreshComponentForCell (0, 2, false, nullptr));
    ASSERT_NE (label, nullptr);
    std::unique_ptr<TableSmallLabel> owned (label);
    EXPECT_EQ (label->getText(), "kick");

    struct Case
    {
        int row;
        const char* typed;
        const char* requested; // nullptr: nothing asked, the label shows the old name again
        const char* labelAfter;
    };
    // The extension .pt-snd is hidden in the label and put back for the request: "snare" asks for
    // "snare.pt-snd". Blank text asks for nothing and brings back the row's old name. "  hat.wav "
    // is trimmed in the request only; the label keeps the typed blanks.
    const Case cases[] = {
        { 0, "snare", "snare.pt-snd", "snare" },
        { 1, "   ", nullptr, "kick.wav" },
        { 1, "  hat.wav ", "hat.wav", "  hat.wav " },
    };
    for (const auto& c : cases)
    {
        api.renames.clear();
        // One label serves all cases. Its row number is what ties it to an entry, so pointing it
        // elsewhere is enough to rename another row.
        label->row = c.row;
        // Taken as a copy before the change, because the row gets its new name as soon as the
        // rename is requested.
        const auto oldName = table().getRows()[(size_t) c.row].name;
        label->setText (c.typed, juce::dontSendNotification);
        table().labelTextChanged (label);
        EXPECT_EQ (label->getText(), c.labelAfter) << c.typed;
        if (c.requested == nullptr)
        {
            EXPECT_TRUE (api.renames.empty());
            continue;
        }
        ASSERT_EQ (api.renames.size(), 1u);
        const auto& [from, to, onFailure] = api.renames[0];
        EXPECT_EQ (from.location, device);
        EXPECT_EQ (from.path, "/a");
        EXPECT_EQ (from.name, oldName);
        EXPECT_EQ (to.name, c.requested);
        EXPECT_EQ (table().getRows()[(size_t) c.row].name, c.requested) << "shown before the device answers";
    }
}

// The answer to a rename can come late and on another thread, when the rows have moved or the
// table is gone. The row number of the request is worthless by then, so the entry has to be found
// again by its name.
TEST_F (DeviceExplorerTest, FailedRenameFromAnotherThreadRestoresTheRenamedEntryWhereverItIsNow)
{
    makePanel();
    show ("/a", { { "a.wav" }, { "kick.wav" } });
    // Labels made by hand belong to the test and not to the table, which is why they are held in a
    // unique_ptr.
    std::unique_ptr<TableSmallLabel> label (dynamic_cast<TableSmallLabel*> (table().refreshComponentForCell (1, 2, false, nullptr)));
    label->setText ("snare.wav", juce::dontSendNotification);
    table().labelTextChanged (label.get());
    ASSERT_EQ (api.renames.size(), 1u);

    // A listing arrives before the device's answer: the renamed entry is no longer row 1.
    table().setListing (entries ("/a", { { "new.wav" }, { "a.wav" }, { "snare.wav" } }));
    std::thread answer (std::get<2> (api.renames[0]));
    answer.join();
    ASSERT_TRUE (pumpUntil ([&] { return warnings.size() == 1; }));
    // The failed entry was row 1 when renamed and is row 2 now. Restoring by number would have
    // turned "a.wav" into "kick.wav" and left "snare.wav" standing.
    EXPECT_EQ (rowNames(), (juce::StringArray { "new.wav", "a.wav", "kick.wav" }));
    EXPECT_EQ (warnings[0], "Rename failed: Couldn't rename file");

    // A table gone before the answer is never touched.
    table().setListing (entries ("/a", { { "b.wav" } }));
    std::unique_ptr<TableSmallLabel> second (dynamic_cast<TableSmallLabel*> (table().refreshComponentForCell (0, 2, false, nullptr)));
    second->setText ("c.wav", juce::dontSendNotification);
    table().labelTextChanged (second.get());
    ASSERT_EQ (api.renames.size(), 2u);
    // The failure callback is copied out and called only after label and panel are destroyed, the
    // label first, as it was made by the table. The posted messages are then run to show that the
    // callback finds no table and raises no second warning.
    auto lateAnswer = std::get<2> (api.renames[1]);
    second.reset();
    panel.reset();
    std::thread (lateAnswer).join();
    ASSERT_TRUE (ferrin::testing::pumpPostedMessages());
    EXPECT_EQ (warnings.size(), 1);
}

TEST_F (DeviceExplorerTest, DeleteUsesDirectCallsUpToTenFilesAndJobsBeyondOrForFolders)
{
    makePanel();
    struct Case
    {
        int files;
        bool folder;
        const char* question;
        size_t direct, jobs;
    };
    // Up to 10 files are deleted by direct calls; with 11 all of them become jobs, not just the
    // eleventh. A folder is a job at any count and changes the question, while the files beside it
    // are still judged by their own number: 2 files and a folder give 2 direct calls and 1 job.
    const Case cases[] = {
        { 1, false, "Are you sure you want to delete this file?", 1, 0 },
        { 10, false, "Are you sure you want to delete these files?", 10, 0 },
        { 11, false, "Are you sure you want to delete these files?", 0, 11 },
        { 0, true, "Are you sure you want to delete this directory and all files contained in it?", 0, 1 },
        { 2, true, "Are you sure you want to delete this directory and all files contained in it?", 2, 1 },
    };
    for (const auto& c : cases)
    {
        std::vector<FileListingEntry> listing;
        for (int i = 0; i < c.files; ++i)
            listing.push_back ({ "f" + juce::String (i) + ".wav", "/a", device, 100, 1, false });
        if (c.folder)
            listing.push_back ({ "kit", "/a", device, 0, 0, true });
        table().setPath ("/a");
        table().setListing (listing);
        // Runs the table's pending update by hand. Otherwise the new rows would only take effect
        // once the message loop runs, and the selection below would be made on the rows of the
        // case before.
        table().handleAsyncUpdate();
        table().selectRangeOfRows (0, (int) listing.size() - 1);
        api.directDeletes.clear();
        api.removes.clear();

        ModalAnswers answers;
        // The answers are used in order: the first question is cancelled and must cause no
        // request, the second is confirmed.
        answers.queueQuestion (2); // Cancel
        answers.queueQuestion (1); // OK
        table().deleteKeyPressed (0);
        EXPECT_TRUE (api.directDeletes.empty() && api.removes.empty()) << "cancelled";
        // Selected again so that the second attempt does not depend on what cancelling did to the
        // selection.
        table().selectRangeOfRows (0, (int) listing.size() - 1);
        table().deleteKeyPressed (0);
        ASSERT_EQ (answers.questions.size(), 2u);
        EXPECT_EQ (answers.questions[1].title, "Remove files?");
        EXPECT_EQ (answers.questions[1].message, c.question);
        EXPECT_EQ (answers.questions[1].buttons, (juce::StringArray { "OK", "Cancel" }));
        EXPECT_EQ (api.directDeletes.size(), c.direct) << c.files;
        EXPECT_EQ (api.removes.size(), c.jobs) << c.files;
        EXPECT_EQ (table().getNumSelectedRows(), 0);
        // The jobs carry the folder with a closing slash, "/a/", where a rename carries "/a".
        // Comparing such paths as text needs care.
        for (const auto& removed : api.removes)
            EXPECT_EQ (removed.path, "/a/");
    }
}

// A delete, a save to the computer or a paste of 100,000 rows asked for every request inside the
// action, holding the window for the whole loop: the requests come in the panel's slices, the same
// requests in the same order.
TEST_F (DeviceExplorerTest, ActionsOnAHundredThousandRowsAreQueuedInSlices)
{
    makePanel();
    constexpr int count = 100000;
    // The name is derived from the index, so the same function builds the listing and the pasted
    // paths and later tells what the i-th request has to be.
    const auto nameOf = [] (size_t i) { return "take " + juce::String ((int) i) + ".wav"; };
    std::vector<FileListingEntry> listing;
    juce::StringArray pasted;
    for (size_t i = 0; i < (size_t) count; ++i)
    {
        listing.push_back ({ nameOf (i), "/a", device, 100, 1, false });
        pasted.add ("/elsewhere/" + nameOf (i));
    }
    table().setPath ("/a");
    table().setListing (listing);
    table().handleAsyncUpdate();
    ModalAnswers answers;
    // 100,000 requests then take at least 100 ms, ten slices' worth.
    api.requestCost = std::chrono::microseconds (1);

    // Each case gives a way to start the action and two ways to read its outcome, since deletes
    // end up in another list than saves and pastes.
    struct Case
    {
        const char* action;
        std::function<void()> start;
        std::function<size_t()> asked;
        // What the i-th request names.
        std::function<juce::String (size_t)> named;
    };
    // The lambdas hold references to the locals of this test, which outlive the loop. Saving
    // selects all rows again and still expects 100,000 of them: the delete before it was only
    // recorded, so the rows are still in the table.
    const Case cases[] = {
        { "delete",
          [&] {
              answers.queueQuestion (1);
              table().selectRangeOfRows (0, count - 1);
              table().deleteKeyPressed (0);
          },
          [&] { return api.removes.size(); }, [&] (size_t i) { return api.removes[i].name; } },
        { "save",
          [&] {
              answers.queueFiles ({ juce::File::getSpecialLocation (juce::File::tempDirectory) });
              table().selectRangeOfRows (0, count - 1);
              table().saveToComputer();
          },
          [&] { return api.copies.size(); }, [&] (size_t i) { return api.copies[i].first.name; } },
        { "paste", [&] { table().pasteFiles (pasted); }, [&] { return api.copies.size(); }, [&] (size_t i) { return api.copies[i].first.name; } },
    };
    for (const auto& c : cases)
    {
        // Both lists are cleared, because saving and pasting fill the same one and the second
        // would otherwise start with the first's requests.
        api.removes.clear();
        api.copies.clear();
        c.start();
        // Read before the message loop runs again, so it counts only what the action requested by
        // itself.
        EXPECT_LT (c.asked(), (size_t) count) << c.action << ": every request was made inside the action";
        ASSERT_TRUE (pumpUntil ([&] { return ! panel->isQueuingDrop(); }, 600000)) << c.action;
        ASSERT_EQ (c.asked(), (size_t) count) << c.action;
        // Here every request is compared and not just a sample. The assertion ends the test at the
        // first wrong name, where an expectation could print one failure for each of the 100,000.
        for (size_t i = 0; i < (size_t) count; ++i)
            ASSERT_EQ (c.named (i), nameOf (i)) << c.action;
    }
    EXPECT_EQ (answers.unanswered, 0);
}

// Deletes files whose names hold colons, quotes and blanks, down to a name that is nothing but one
// such character. These are the characters a url built without quoting would break at, and the
// call would then name another file.
TEST_F (DeviceExplorerTest, DirectDeleteNamesExactlyTheChosenFile)
{
    makePanel();
    for (const auto* name : { "a:b.wav", "say \"hi\".wav", "two words.wav", "x\"y:z w.wav", ":", "\"" })
    {
        show ("/x y", { { name } });
        table().selectRow (0);
        api.directDeletes.clear();
        ModalAnswers answers;
        answers.queueQuestion (1);
        table().deleteKeyPressed (0);
        ASSERT_EQ (api.directDeletes.size(), 1u) << name;
        const auto& [machine, url, onFailure] = api.directDeletes[0];
        EXPECT_EQ (machine, device);
        // The url is read back instead of being compared as text, so the test fixes which file is
        // meant and leaves the way of quoting open.
        const auto readBack = Locurl::fromString (url);
        EXPECT_EQ (readBack.location, device) << url;
        EXPECT_EQ (readBack.getFullPath(), juce::String ("/x y/") + name) << url;
    }

    // A failure answered on a device thread shows its warning on the message thread.
    std::thread (std::get<2> (api.directDeletes[0])).join();
    ASSERT_TRUE (pumpUntil ([&] { return warnings.size() == 1; }));
    EXPECT_EQ (warnings[0], "Error removing file: Couldn't remove file on device");
}

// Row numbers of one folder name other entries in the next: going up leaves nothing chosen, and a
// new listing of the same folder keeps the chosen entry by name wherever its row moved.
TEST_F (DeviceExplorerTest, SelectionStaysWithTheFolderItWasMadeIn)
{
    makePanel();
    show ("/Drums", { { "Kick.wav" }, { "Hat.wav" }, { "Clap.wav" }, { "Snare.wav" } });
    // Row 3 is chosen because the parent's listing below has four rows as well. A row number that
    // survived the change of folder would select "Loops" there.
    table().selectRow (3);
    ASSERT_TRUE (table().keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_EQ (table().getPath(), "/");
    show ("/", { { "Bass", true }, { "Drums", true }, { "Keys", true }, { "Loops", true } });
    EXPECT_EQ (table().getNumSelectedRows(), 0);

    ModalAnswers answers;
    // The first answer is ready before anything may be asked. Should the table still ask with
    // nothing chosen, it would be told OK and the wrong delete would show in the lists, instead of
    // passing unnoticed.
    answers.queueQuestion (1);
    answers.queueQuestion (1);
    table().deleteKeyPressed (0);
    EXPECT_TRUE (api.removes.empty() && api.directDeletes.empty()) << "nothing chosen in /";

    // "Loops" is row 3 now and row 0 in the next listing, which also has one entry more. The
    // delete that follows must name "/Loops", which it does only if the selection was carried over
    // by name.
    table().selectRow (3);
    show ("/", { { "Loops", true }, { "Bass", true }, { "Drums", true }, { "Keys", true }, { "Pads", true } });
    EXPECT_EQ (table().getNumSelectedRows(), 1);
    EXPECT_TRUE (table().isRowSelected (0)) << "Loops moved to the top";
    table().deleteKeyPressed (0);
    ASSERT_EQ (api.removes.size(), 1u);
    EXPECT_EQ (api.removes[0].getFullPath(), "/Loops");
}

// Opens the menu on the empty area of the table. All five items are offered although nothing is
// selected, so each action has to cope with an empty selection by itself.
TEST_F (DeviceExplorerTest, ContextMenuWithNoSelectionOffersEveryItemAndRenameDoesNothing)
{
    makePanel();
    show ("/a", { { "kick.wav" } });
    ModalAnswers answers;
    answers.queueMenu (MachineFileTableListComponent::renameItem);
    table().backgroundClicked (mouseEvent (table(), juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ (answers.menus.size(), 1u);
    EXPECT_EQ (answers.menus[0], (juce::StringArray { "Refresh", "Save to Computer", "Rename", "Delete", "Create Folder" }));
    EXPECT_EQ (answers.unanswered, 0);
    EXPECT_TRUE (api.renames.empty());

    // Delete with nothing selected asks nothing; an unknown result is only logged.
    table().performMenuItem (MachineFileTableListComponent::deleteItem, -1);
    EXPECT_TRUE (answers.questions.empty());
    table().performMenuItem (99, -1);
}

TEST_F (DeviceExplorerTest, SaveToComputerCopiesEachSelectedEntryIntoTheChosenFolder)
{
    makePanel();
    EXPECT_EQ (table().saveFolder, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    show ("/a", { { "kick.wav", false, 10 }, { "kit", true } });
    table().selectRangeOfRows (0, 1);
    const auto chosen = juce::File::getSpecialLocation (juce::File::tempDirectory);

    ModalAnswers answers;
    // An empty answer stands for a cancelled chooser: nothing is copied. The second answer names a
    // folder, which the table also keeps in saveFolder in place of the documents folder it started
    // with.
    answers.queueFiles ({});
    table().saveToComputer();
    EXPECT_TRUE (api.copies.empty());
    answers.queueFiles ({ chosen });
    table().saveToComputer();
    ASSERT_EQ (answers.fileChoices.size(), 2u);
    EXPECT_EQ (answers.fileChoices[0].title, "Save in folder");
    EXPECT_TRUE (answers.fileChoices[0].kind == ModalPrompts::FileChoice::Kind::folder);
    EXPECT_EQ (table().saveFolder, chosen);
    ASSERT_EQ (api.copies.size(), 2u);
    // The second entry is the folder "kit", so the flag has to be true for index 1 only. The
    // source root "/a" is the folder both entries were listed in.
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& [from, to] = api.copies[i];
        EXPECT_EQ (from.location, device);
        EXPECT_EQ (from.path, "/a");
        EXPECT_EQ (from.isDirectory, i == 1);
        EXPECT_EQ (to.location, LocurlLocation::computer);
        EXPECT_EQ (to.destinationPath, chosen.getFullPathName());
        EXPECT_EQ (to.sourceRoot, "/a");
    }
}

TEST_F (DeviceExplorerTest, SamplesColumnOnlyOnTheSampleFileSystem)
{
    makePanel();
    auto& header = table().getHeader();
    // Passing true counts the visible columns only. The samples column is shown for the sample
    // file system and hidden for the raw one and for none, which makes 3 or 2.
    EXPECT_EQ (header.getNumColumns (true), 3);
    EXPECT_EQ (header.getColumnName (MachineFileTableListComponent::samplesColumn), "Samples");
    table().setFileSystemType (MachineFileTableListComponent::rawFileSystem);
    EXPECT_EQ (header.getNumColumns (true), 2);
    table().setFileSystemType (MachineFileTableListComponent::noFileSystem);
    EXPECT_EQ (header.getNumColumns (true), 2);
    table().setFileSystemType (MachineFileTableListComponent::sampleFileSystem);
    EXPECT_EQ (header.getNumColumns (true), 3);
}

TEST_F (DeviceExplorerTest, FileSystemWithoutItsListingMethodLeavesTheTableEmpty)
{
    // The device can list its raw side but not its sample side. The panel therefore starts with
    // file system 0 instead of guessing the other one, and shows the raw side only once it is
    // chosen.
    addDevice (device, { IDs::fsRawReadDir });
    makePanel();
    EXPECT_EQ (panel->getFileSystem(), 0);
    EXPECT_EQ (table().getFileSystemType(), MachineFileTableListComponent::noFileSystem);
    EXPECT_EQ (table().getHeader().getNumColumns (true), 2);
    panel->setFileSystem (2);
    EXPECT_EQ (panel->getFileSystem(), 2);
    EXPECT_EQ (table().getFileSystemType(), MachineFileTableListComponent::rawFileSystem);
}

TEST_F (DeviceExplorerTest, ItemCounterCountsRowsAndSelection)
{
    makePanel();
    show ("/a", { { "a.wav" }, { "b.wav" }, { "c.wav" } });
    table().sendSynchronousChangeMessage();
    EXPECT_EQ (panel->getItemCountLabel().getText(), "3 items");
    table().selectRangeOfRows (0, 1);
    // Nothing sends this change by hand: the new text arrives through the message loop, so the
    // test waits for it. The other two texts are read right after a synchronous message.
    ASSERT_TRUE (pumpUntil ([&] { return panel->getItemCountLabel().getText() == "2 items selected of 3"; }));
    show ("/a", { { "a.wav" } });
    table().deselectAllRows();
    table().sendSynchronousChangeMessage();
    EXPECT_EQ (panel->getItemCountLabel().getText(), "1 item");
}

TEST_F (DeviceExplorerTest, SelectionIsPublishedAndAnotherListsSelectionDeselects)
{
    makePanel();
    show ("/a", { { "a.wav" }, { "b.wav" } });
    table().deselectAllRows();
    const auto before = selection.getCurrent();
    EXPECT_EQ (before.listId, -1) << "no selection publishes nothing";

    // Of a range of rows the last one is published, here "b.wav", together with the folder, the
    // side and the list number 1. A consumer of the shared selection sees one file, not the whole
    // range.
    table().selectRangeOfRows (0, 1);
    EXPECT_EQ (selection.getCurrent().side, "R");
    EXPECT_EQ (selection.getCurrent().name, "b.wav");
    EXPECT_EQ (selection.getCurrent().path, "/a");
    EXPECT_EQ (selection.getCurrent().listId, 1);
    EXPECT_TRUE (table().isActive());

    // The published entry carries list number 2, which is not this table's. The table has to give
    // up both its active state and its rows, so that only one list shows a selection at a time.
    selection.setSelectedFile ({ "L", "x.wav", "/tmp", 2 });
    EXPECT_FALSE (table().isActive());
    EXPECT_EQ (table().getNumSelectedRows(), 0);
}

TEST_F (DeviceExplorerTest, CreateFolderNeedsADeviceAndANameAndRefreshesOnTheMessageThread)
{
    makePanel();
    table().setPath ("/a");
    ModalAnswers answers;
    // Two names are queued: the first is blank and ends in a warning without a request, the second
    // is trimmed to "Kicks" before it reaches the api.
    answers.queueName (std::optional<juce::String> ("   "));
    answers.queueName (std::optional<juce::String> (" Kicks "));
    panel->createFolder();
    EXPECT_EQ (warnings, juce::StringArray { "Create directory: Cannot create a directory with an empty space name." });
    panel->createFolder();
    ASSERT_EQ (answers.nameRequests.size(), 2u);
    EXPECT_EQ (answers.nameRequests[0].title, "Create new folder");
    ASSERT_EQ (api.folders.size(), 1u);
    const auto& [folder, onSuccess, onFailure] = api.folders[0];
    EXPECT_EQ (folder.location, device);
    EXPECT_EQ (folder.path, "/a");
    EXPECT_EQ (folder.name, "Kicks");
    EXPECT_TRUE (folder.isDirectory);

    // The failure is reported from another thread, as a device would do it. The warning is
    // expected only after the message loop has run, since it has to be shown on the message
    // thread.
    std::thread (onFailure).join();
    ASSERT_TRUE (pumpUntil ([&] { return warnings.size() == 2; }));
    EXPECT_EQ (warnings[1], "Create directory: Cannot create this directory.");

    // With target 0 there is no device to create a folder on. The number of name requests stays at
    // 2, so the panel gives up before it opens the dialog.
    column.setProperty (IDs::targetMachine, 0, nullptr);
    panel->createFolder();
    EXPECT_EQ (answers.nameRequests.size(), 2u) << "no device: no dialog";
}

TEST_F (DeviceExplorerTest, LayoutFollowsThePanelSize)
{
    makePanel();
    panel->setSize (400, 300);
    // The buttons are placed from the right edge and the path box takes what is left: it ends at 2
    // + 313 = 315, before the go-up button at 323. The table lies one pixel inside the overlay on
    // each side, so the overlay's edge stays visible around it.
    EXPECT_EQ (panel->getRefreshButton().getBounds(), juce::Rectangle<int> (375, 7, 22, 22));
    EXPECT_EQ (panel->getCreateFolderButton().getBounds(), juce::Rectangle<int> (348, 7, 22, 22));
    EXPECT_EQ (panel->getGoUpButton().getBounds(), juce::Rectangle<int> (323, 7, 22, 22));
    EXPECT_EQ (panel->getPathBox().getBounds(), juce::Rectangle<int> (2, 4, 313, 29));
    EXPECT_EQ (panel->getDropOverlay().getBounds(), juce::Rectangle<int> (2, 37, 397, 263));
    EXPECT_EQ (table().getBounds(), juce::Rectangle<int> (3, 38, 395, 261));
    // The counter takes the header row right of the headings, to the table's right edge.
    const auto counter = panel->getItemCountLabel().getBounds();
    EXPECT_EQ (counter.getY(), 38);
    EXPECT_EQ (counter.getHeight(), 22);
    EXPECT_EQ (counter.getRight(), table().getRight());
    EXPECT_EQ (counter.getX(), table().getX() + table().getHeader().getTotalWidth());
    // The table is 5 narrower and 39 lower than the panel: 400 and 300 give 395 and 261. At 10 by
    // 10 the width is 5, but the height would be -29 and has to stop at 0.
    panel->setSize (10, 10);
    EXPECT_EQ (table().getWidth(), 5);
    EXPECT_EQ (table().getHeight(), 0);
}

// The counter and the column headings share the header row without overlapping, at every width
// an explore page column has: the Name column gives way where the row is narrow, down to its
// minimum, and keeps its 300 pixels where there is room.
TEST_F (DeviceExplorerTest, ItemCounterAndColumnHeadingsStayApart)
{
    makePanel();
    show ("/", { { "Drums", true }, { "Loops", true }, { "kick.wav" }, { "snare.wav" }, { "Lead C3.wav" } });
    // All rows are selected because that gives the counter its longest text, the hardest one to
    // fit beside the headings.
    table().selectRangeOfRows (0, 4);
    table().sendSynchronousChangeMessage();
    ASSERT_EQ (panel->getItemCountLabel().getText(), "5 items selected of 5");
    EXPECT_EQ (panel->getItemCountLabel().getTooltip(), "");

    struct Case
    {
        int width;
        // 0 means that no exact width is expected; such a case is held only to the readable
        // minimum. From 620 on the column must have its full 300 pixels.
        int nameWidth;
    };

    // 300 and 330: the widths of the device panels at the window's narrowest; the Name column
    // stays readable there and the counter shortens.
    const Case cases[] { { 300, 0 }, { 330, 0 }, { 420, 0 }, { 500, 0 }, { 620, 300 }, { 1280, 300 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        panel->setSize (c.width, 300);
        auto& header = table().getHeader();
        const auto headingsEnd = table().getX() + header.getTotalWidth();
        EXPECT_LE (headingsEnd, table().getRight()) << "no heading runs out of the table";
        if (c.nameWidth > 0)
            EXPECT_EQ (header.getColumnWidth (MachineFileTableListComponent::nameColumn), c.nameWidth);
        EXPECT_GE (header.getColumnWidth (MachineFileTableListComponent::nameColumn), MachineFileExplorerPanelComponent::readableNameWidth);
        const auto counterText = panel->getItemCountLabel().getText();
        // The short form "5/5" is accepted only when the tooltip carries the full text, so a
        // narrow panel loses no information.
        EXPECT_TRUE (counterText == "5 items selected of 5" || (counterText == "5/5" && panel->getItemCountLabel().getTooltip() == "5 items selected of 5"))
            << counterText;

        const auto image = ferrin::testing::paintComponent (*panel);
        // Cuts out the header row, at the y of 38 and the height of 22 that the counter has in the
        // layout. The cut starts at x 0, so positions in it can be compared directly with those of
        // the panel.
        const auto headerRow = image.getClippedImage ({ 0, 38, image.getWidth(), 22 });
        const auto counterColour = panel->getItemCountLabel().findColour (juce::Label::textColourId);
        const auto counterPixels = ferrin::testing::boundsOfColour (headerRow, counterColour, 40);
        // Has to hold before the positions are compared: an empty rectangle would mean that no
        // text was drawn, and its edges would say nothing about an overlap.
        ASSERT_FALSE (counterPixels.isEmpty());
        EXPECT_GE (counterPixels.getX(), headingsEnd) << "the counter's text lies right of every heading";
        EXPECT_LT (counterPixels.getRight(), table().getRight()) << "and ends inside the table";
        // The painted pixels alone would not show a text that was shortened to fit. The label must
        // be at least as wide as its text in its own font.
        EXPECT_GE (panel->getItemCountLabel().getWidth(),
                   panel->getItemCountLabel().getFont().getStringWidth (panel->getItemCountLabel().getText()))
            << "room for the whole text";
    }
}
} // namespace
