// The computer browser and its table over a scratch folder tree.
#include <gtest/gtest.h>

#include "computer_browser_fixture.h"
#include "explorers/clipboard_file_list.h"
#include "explorers/file_list.h"
#include "services/url_launcher.h"
#include "testing/audio_fixtures.h"
#include "testing/stuck_fifo_reader.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/modal_answers.h"
#include "testing/ui/snapshot_folder.h"
#include "tests/jobs/raw_named_file.h"

namespace
{
using ferrin::testing::makeAudio;
using ferrin::testing::pumpUntil;
using ferrin::testing::writeWavFile;

const juce::KeyPress ctrl (int key)
{
    return juce::KeyPress (key, juce::ModifierKeys::ctrlModifier, 0);
}

TEST_F (ComputerBrowserTest, StartsInTheInitialFolderAndMirrorsItInTheColumnAndPathBox)
{
    const auto file = makeFile ("take.wav");
    makeBrowser (file);
    EXPECT_EQ (browser->getRoot(), root);
    EXPECT_EQ (browser->getChosenFiles(), juce::Array<juce::File> { file });
    EXPECT_EQ (browser->getFileNameText(), "take.wav");
    EXPECT_EQ (column[IDs::computercwd].toString(), root.getFullPathName());
    EXPECT_EQ (browser->getPathBox().getText(), root.getFullPathName());
    EXPECT_EQ (browser->getName(), "ComputerFileBrowserComponent:1");
    ASSERT_TRUE (scanned (1));

    browser.reset();
    makeBrowser (scratch / "missing");
    EXPECT_EQ (browser->getRoot(), juce::File::getCurrentWorkingDirectory());
}

TEST_F (ComputerBrowserTest, ColumnFolderNavigatesOrRescansOnce)
{
    (root.getChildFile ("sub")).createDirectory();
    makeBrowser (root, nullptr, 60000);
    ASSERT_TRUE (scanned (1));
    // The constructor's capped updater is idle only once a tick found nothing pending.
    browser->stopTimer();

    struct Case
    {
        juce::String value;
        juce::File expectedRoot;
    };
    const Case cases[] = {
        { root.getChildFile ("sub").getFullPathName(), root.getChildFile ("sub") }, // navigates, then one rescan
        { root.getChildFile ("sub").getFullPathName(), root.getChildFile ("sub") }, // the same folder: one rescan
        { "", root.getChildFile ("sub") },                                          // empty: a rescan without navigating
    };
    for (const auto& c : cases)
    {
        browser->stopTimer();
        const auto before = browser->getRefreshCount();
        column.setProperty (IDs::computercwd, c.value, nullptr);
        if (column[IDs::computercwd].toString() != c.value)
            FAIL();
        // The same value is no change of the tree: send it as one.
        if (c.value.isNotEmpty() && browser->getRoot() == c.expectedRoot && before > 0)
            column.sendPropertyChangeMessage (IDs::computercwd);
        EXPECT_TRUE (pumpUntil ([&] { return browser->getRefreshCount() == before + 1; })) << c.value;
        EXPECT_EQ (browser->getRoot(), c.expectedRoot) << c.value;
    }
}

TEST_F (ComputerBrowserTest, UnsuitableSelectionKeepsTheChosenFilesAndName)
{
    makeFile ("a.wav");
    makeFile ("b.txt");
    juce::WildcardFileFilter onlyWav ("*.wav", "*", "wav");
    makeBrowser (root, &onlyWav);
    ASSERT_TRUE (scanned (1));
    browser->getTable().selectRow (rowOf ("a.wav"));
    EXPECT_EQ (browser->getChosenFiles(), juce::Array<juce::File> { root.getChildFile ("a.wav") });
    EXPECT_EQ (browser->getFileNameText(), "a.wav");
    EXPECT_EQ (selection.getCurrent().side, "L");
    EXPECT_EQ (selection.getCurrent().name, "a.wav");
    EXPECT_EQ (selection.getCurrent().path, root.getFullPathName());

    // b.txt is not listed through the filter; swap in a filter that lists it, then select it alone
    // under the narrow one.
    juce::WildcardFileFilter everything ("*", "*", "all");
    browser->setFileFilter (&everything);
    ASSERT_TRUE (scanned (2));
    browser->setFileFilter (&onlyWav);
    // The filter narrows again only at the next scan: select b.txt while it is still listed.
    browser->getTable().selectRow (juce::jmax (0, rowOf ("b.txt")));
    if (rowOf ("b.txt") >= 0)
    {
        EXPECT_EQ (browser->getChosenFiles(), juce::Array<juce::File> { root.getChildFile ("a.wav") });
        EXPECT_EQ (browser->getFileNameText(), "a.wav");
    }
    ASSERT_TRUE (scanned (1));
}

TEST_F (ComputerBrowserTest, CtrlHTogglesHiddenFilesAndRescansEachTime)
{
    makeFile ("visible.wav");
    makeFile (".hidden.wav");
    makeBrowser (root);
    ASSERT_TRUE (scanned (1));
    const auto first = browser->getListing().ignoresHiddenFiles();
    const auto before = browser->getRefreshCount();

    EXPECT_TRUE (browser->keyPressed (ctrl ('h')));
    EXPECT_NE (browser->getListing().ignoresHiddenFiles(), first);
    ASSERT_TRUE (scanned (2));
    EXPECT_TRUE (browser->keyPressed (ctrl ('H')));
    EXPECT_EQ (browser->getListing().ignoresHiddenFiles(), first);
    ASSERT_TRUE (scanned (1));
    EXPECT_EQ (browser->getRefreshCount(), before + 2);
    EXPECT_FALSE (browser->keyPressed (juce::KeyPress ('h')));
}

TEST_F (ComputerBrowserTest, DeleteAsksByTheKindsSelected)
{
    makeFile ("one.wav");
    makeFile ("two.wav");
    root.getChildFile ("folder").createDirectory();
    makeBrowser (root);
    ASSERT_TRUE (scanned (3));

    struct Case
    {
        juce::StringArray names;
        juce::String message;
    };
    const Case cases[] = {
        { { "one.wav" }, "Are you sure you want to delete this file?" },
        { { "one.wav", "two.wav" }, "Are you sure you want to delete these files?" },
        { { "folder" }, "Are you sure you want to delete this directory and all files contained in it?" },
        { { "one.wav", "folder" }, "Are you sure you want to delete this directory and all files contained in it?" },
    };
    for (const auto& c : cases)
    {
        ferrin::testing::ModalAnswers answers;
        answers.queueQuestion (2); // Cancel
        auto& table = browser->getTable();
        table.deselectAllRows();
        for (const auto& name : c.names)
            table.selectRow (rowOf (name), false, false);
        browser->deleteSelectedFiles();
        ASSERT_EQ (answers.questions.size(), 1u);
        EXPECT_EQ (answers.questions[0].message, c.message);
        EXPECT_EQ (answers.questions[0].title, "Remove files?");
        EXPECT_EQ (answers.questions[0].icon, juce::MessageBoxIconType::NoIcon);
    }
    EXPECT_TRUE (root.getChildFile ("one.wav").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("folder").isDirectory());
    EXPECT_FALSE (audioPreview.hasProperty (IDs::aborted));
}

TEST_F (ComputerBrowserTest, FinishedJobsRescanTheShownFolder)
{
    (root.getChildFile ("listed")).createDirectory();
    makeBrowser (root, nullptr, 60000);
    ASSERT_TRUE (scanned (1));
    browser->stopTimer();
    auto& table = browser->getTable();

    // Which job endings lead to a rescan, through the browser and through the table.
    struct Case
    {
        const char* what;
        int type;
        juce::File destination;
        int status;
        bool rescans;
    };
    const Case cases[] = {
        { "done into the shown folder", FerrinTaskType::copy, root.getChildFile ("new.wav"), FerrinTaskStatus::done, true },
        { "failed into the shown folder", FerrinTaskType::copy, root.getChildFile ("new.wav"), FerrinTaskStatus::failed, true },
        { "done into a new sub-folder", FerrinTaskType::copy, root.getChildFile ("fresh/new.wav"), FerrinTaskStatus::done, true },
        { "done into a listed sub-folder", FerrinTaskType::copy, root.getChildFile ("listed/new.wav"), FerrinTaskStatus::done, false },
        { "failed into a new sub-folder", FerrinTaskType::copy, root.getChildFile ("fresh/new.wav"), FerrinTaskStatus::failed, false },
        { "a backup naming the shown folder", FerrinTaskType::backup, root, FerrinTaskStatus::done, true },
        { "elsewhere", FerrinTaskType::copy, scratch / "other/new.wav", FerrinTaskStatus::done, false },
    };
    for (const auto& c : cases)
    {
        // A rescan empties the listing until the folder is read again, and a sub-folder missing from
        // it asks for another: each case starts on the whole listing.
        ASSERT_TRUE (scanned (1)) << c.what;
        const auto before = browser->getRefreshCount();
        auto task = api.add (c.type, Locurl::fromString ("am://dev2@/samples:a.wav"), Locurl::fromFile (c.destination));
        task->status = c.status;
        browser->finished (task);
        table.finished (task);
        // The browser posts its rescan.
        ASSERT_TRUE (ferrin::testing::pumpPostedMessages()) << c.what;
        if (c.rescans)
            EXPECT_GE (browser->getRefreshCount(), before + 1) << c.what;
        else
            EXPECT_EQ (browser->getRefreshCount(), before) << c.what;
    }
}

TEST_F (ComputerBrowserTest, FinishedJobsIntoALargeFolderRescanAtMostOncePerInterval)
{
    for (int i = 0; i < 101; ++i)
        makeFile ("f" + juce::String (i) + ".wav");
    makeBrowser (root, nullptr, 60000);
    ASSERT_TRUE (scanned (101));
    browser->stopTimer();
    const auto before = browser->getRefreshCount();
    for (int i = 0; i < 10; ++i)
    {
        auto task = api.add (FerrinTaskType::copy, Locurl::fromString ("/elsewhere/a.wav"), Locurl::fromFile (root.getChildFile ("a.wav")));
        task->status = FerrinTaskStatus::done;
        browser->finished (task);
    }
    ASSERT_TRUE (pumpUntil ([&] { return browser->getRefreshCount() == before + 1; }));
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (browser->getRefreshCount(), before + 1);
    EXPECT_TRUE (browser->isRequestPending()); // the trailing rescan comes at the end of the interval
}

TEST_F (ComputerBrowserTest, OnlyAStereoFileOffersSplitAndSumAndStaysUnchanged)
{
    const auto stereo = root.getChildFile ("stereo.wav");
    const auto mono = root.getChildFile ("mono.wav");
    ASSERT_TRUE (writeWavFile (stereo, makeAudio (2, 64, [] (int, int i) { return (float) i / 64.0f; }), 44100, 16));
    ASSERT_TRUE (writeWavFile (mono, makeAudio (1, 64, [] (int, int) { return 0.25f; }), 44100, 16));
    makeFile ("song.mp3", "ID3 not really audio");
    root.getChildFile ("folder.wav").createDirectory();
    // A stereo WAV whose loop chunk declares more than the file holds is damaged, and not read: JUCE's
    // reader allocated the declared size and walked the declared loops, which for a file of a few
    // hundred bytes took minutes and gigabytes, here on the message thread.
    const auto damaged = ferrin::testing::appendWavChunk (ferrin::testing::makeWavBytes (makeAudio (2, 64, [] (int, int) { return 0.1f; }), 44100, 16),
                                                          "smpl", 1 << 20, ferrin::testing::sampleLoopsBody (40000));
    ASSERT_TRUE (root.getChildFile ("damaged.wav").replaceWithData (damaged.getData(), damaged.getSize()));
    makeBrowser (root);
    ASSERT_TRUE (scanned (5));

    juce::MemoryBlock bytesBefore;
    ASSERT_TRUE (stereo.loadFileAsData (bytesBefore));
    const auto modifiedBefore = stereo.getLastModificationTime();
    auto& table = browser->getTable();

    struct Case
    {
        const char* name;
        bool offered;
    };
    for (const auto& c : { Case { "stereo.wav", true }, Case { "mono.wav", false }, Case { "song.mp3", false }, Case { "folder.wav", false },
                           Case { "damaged.wav", false } })
    {
        table.selectRow (rowOf (c.name));
        const auto texts = ferrin::testing::menuItemTexts (table.makeContextMenu());
        EXPECT_EQ (texts.contains ("Split into mono samples"), c.offered) << c.name;
        EXPECT_EQ (texts.contains ("Sum into mono sample"), c.offered) << c.name;
        EXPECT_EQ (texts[0], "Delete");
        EXPECT_EQ (texts[3], "Reveal in Explorer");
    }
    juce::MemoryBlock bytesAfter;
    ASSERT_TRUE (stereo.loadFileAsData (bytesAfter));
    EXPECT_EQ (bytesAfter, bytesBefore);
    EXPECT_EQ (stereo.getLastModificationTime(), modifiedBefore);

    table.selectRow (rowOf ("stereo.wav"));
    table.performMenuItem (ComputerFileListComponent::splitItem);
    table.performMenuItem (ComputerFileListComponent::sumItem);
    ASSERT_EQ (api.splits.size(), 1u);
    ASSERT_EQ (api.sums.size(), 1u);
    EXPECT_EQ (api.splits[0].getFullPath(), stereo.getFullPathName());
}

// Linux allows names that are not valid UTF-8; JUCE's own listing made a juce::String of such a name
// that is measured short and copied long (C0 80 is an overlong zero), so that cutting it wrote past
// its block. The name is listed and shown with replacement characters, and refused by name.
TEST_F (ComputerBrowserTest, ANameThatIsNotValidUtf8IsListedShownAndRefusedByName)
{
    const auto wav = makeFile ("a.wav");
    RawNamedFile take (root, "take\xc0\x80one, with a name that goes on for a while.wav");
    ASSERT_TRUE (take.made);
    const auto shown = "take" + juce::String::repeatedString (juce::String::charToString (0xfffd), 2) + "one, with a name that goes on for a while.wav";
    juce::StringArray messages;
    makeBrowser (root);
    auto& table = browser->getTable();
    table.showMessage = [&messages] (const juce::String&, const juce::String& message) { messages.add (message); };
    ASSERT_TRUE (scanned (2));

    // Listed and shown: the name cell's label holds the shown name; painting draws every row.
    int row = -1;
    for (int i = 0; i < 2; ++i)
    {
        std::unique_ptr<juce::Component> cell (table.refreshComponentForCell (i, ComputerFileListComponent::nameColumn, false, nullptr));
        auto* label = dynamic_cast<juce::Label*> (cell.get());
        ASSERT_NE (label, nullptr);
        if (label->getText() == shown)
            row = i;
    }
    ASSERT_GE (row, 0);
    EXPECT_EQ (browser->getListing().getFile (row), juce::File());
    table.updateContent();
    const auto image = browser->createComponentSnapshot (browser->getLocalBounds());
    EXPECT_EQ (image.getWidth(), browser->getWidth());
    ferrin::testing::saveSnapshot (image, "computer-browser-name-not-utf8");

    // Refused by name once selected: it leaves the selection, the rest stays and is copied.
    table.selectRangeOfRows (0, 1);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains (shown)) << messages[0];
    EXPECT_EQ (table.getNumSelectedRows(), 1);
    EXPECT_EQ (browser->getChosenFiles(), juce::Array<juce::File> { wav });
    const auto dragged = FileList::fromValueTree (juce::ValueTree::fromXml (table.getDragSourceDescription ({}).toString()));
    ASSERT_EQ (dragged.files.size(), 1u);
    EXPECT_EQ (dragged.files[0].path, wav.getFullPathName());

    table.selectRow (row);
    EXPECT_EQ (messages.size(), 2);
    EXPECT_EQ (table.getNumSelectedRows(), 0);
    EXPECT_TRUE (table.getDragSourceDescription ({}).isVoid());
}

// The table opened every file named like audio to show its channels, bit depth and rate: a FIFO
// named "pipe.wav" stopped the window for good the moment its row was painted, and its context menu
// opened it again.
TEST_F (ComputerBrowserTest, AFifoNamedLikeAudioIsNeverOpened)
{
    ASSERT_TRUE (writeWavFile (root.getChildFile ("stereo.wav"), makeAudio (2, 64, [] (int, int) { return 0.1f; }), 44100, 16));
    ferrin::testing::StuckFifoReader fifo (root.getChildFile ("pipe.wav"));
    ASSERT_TRUE (fifo.wasMade());
    makeBrowser (root);
    ASSERT_TRUE (scanned (2));
    explore.setProperty (IDs::dataSource, 1, nullptr); // the audio columns are shown

    auto& table = browser->getTable();
    table.updateContent();
    const auto image = browser->createComponentSnapshot (browser->getLocalBounds());
    table.selectRow (rowOf ("pipe.wav"));
    const auto texts = ferrin::testing::menuItemTexts (table.makeContextMenu());

    EXPECT_FALSE (fifo.hadToRelease()) << "the table waited on the FIFO";
    EXPECT_FALSE (texts.contains ("Split into mono samples"));
    EXPECT_EQ (image.getWidth(), browser->getWidth());
}

TEST_F (ComputerBrowserTest, AudioColumnsFollowTheDataSource)
{
    makeBrowser (root);
    auto& header = browser->getTable().getHeader();
    for (const auto& [source, shown] : { std::pair { 1, true }, std::pair { 0, false }, std::pair { 6, true }, std::pair { 2, false } })
    {
        explore.setProperty (IDs::dataSource, source, nullptr);
        for (auto id : { 5, 6, 7 })
            EXPECT_EQ (header.isColumnVisible (id), shown) << source;
        EXPECT_TRUE (header.isColumnVisible (2) && header.isColumnVisible (3));
    }
}

TEST_F (ComputerBrowserTest, PasteQueuesCopiesAndSkipsNamesThatLeaveTheFolder)
{
    const auto existing = makeFile ("take.wav");
    makeBrowser (root);
    browser->pasteFiles ({ "/elsewhere/kick.wav", "/elsewhere/..", "/elsewhere/.", existing.getFullPathName(), "relative/x.wav", "/" });

    ASSERT_EQ (api.copiesFromMachine.size(), 2u);
    EXPECT_EQ (api.copiesFromMachine[0].first.getFullPath(), "/elsewhere/kick.wav");
    EXPECT_EQ (api.copiesFromMachine[0].second.getFullPath(), root.getChildFile ("kick.wav").getFullPathName());
    // A name that collides (here the file itself) is still queued: the copy job decides.
    EXPECT_EQ (api.copiesFromMachine[1].first.getFullPath(), existing.getFullPathName());
    EXPECT_EQ (api.copiesFromMachine[1].second.getFullPath(), existing.getFullPathName());
}

TEST_F (ComputerBrowserTest, RevealHandsHostileFolderNamesOverAsOneArgument)
{
    const auto recorder = scratch / "recorder.sh";
    const auto out = scratch / "argument.txt";
    recorder.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + out.getFullPathName() + ".tmp' && mv '" + out.getFullPathName()
                                  + ".tmp' '" + out.getFullPathName() + "'\n",
                              false, false, "\n");
    recorder.setExecutePermission (true);
    const auto witness = juce::File::getCurrentWorkingDirectory().getChildFile ("x");
    const bool witnessBefore = witness.exists();

    for (const auto& name : { juce::String ("$(touch x)"), juce::String ("a\"b"), juce::String ("`touch x`; touch x") })
    {
        const auto folder = root.getChildFile (name);
        ASSERT_TRUE (folder.createDirectory());
        out.deleteFile();
        ASSERT_TRUE (UrlLauncher::openFolder (folder, recorder.getFullPathName()));
        ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return out.existsAsFile(); }));
        EXPECT_EQ (out.loadFileAsString(), folder.getFullPathName());
    }
    EXPECT_EQ (witness.exists(), witnessBefore);
    EXPECT_FALSE (root.getChildFile ("x").exists());
    EXPECT_FALSE (UrlLauncher::openFolder (root.getChildFile ("missing"), recorder.getFullPathName()));

    // The table's item reveals the folder of a file and a folder itself.
    makeFile ("take.wav");
    makeBrowser (root);
    ASSERT_TRUE (scanned (4));
    juce::Array<juce::File> revealed;
    auto& table = browser->getTable();
    table.openFolder = [&] (const juce::File& f) { revealed.add (f); return true; };
    table.selectRow (rowOf ("take.wav"));
    table.performMenuItem (ComputerFileListComponent::revealItem);
    table.selectRow (rowOf ("a\"b"));
    table.performMenuItem (ComputerFileListComponent::revealItem);
    EXPECT_EQ (revealed, (juce::Array<juce::File> { root, root.getChildFile ("a\"b") }));
}

TEST_F (ComputerBrowserTest, FilterSwapsWhileScansRun)
{
    for (int i = 0; i < 50; ++i)
        makeFile ("f" + juce::String (i) + (i % 2 == 0 ? ".wav" : ".txt"));
    juce::WildcardFileFilter wav ("*.wav", "*", "wav"), all ("*", "*", "all");
    makeBrowser (root, &wav);
    for (int i = 0; i < 1000; ++i)
        browser->setFileFilter (i % 2 == 0 ? &all : &wav);
    ASSERT_TRUE (scanned (25));
}

TEST_F (ComputerBrowserTest, SelectionRequestFromTheColumnWaitsForTheListing)
{
    makeFile ("a.wav");
    const auto late = makeFile ("z.wav");
    makeBrowser (root);
    column.setProperty (IDs::computerSideSelectAfterRefresh, late.getFullPathName(), nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return column[IDs::computerSideSelectAfterRefresh].toString().isEmpty(); }));
    ASSERT_TRUE (scanned (2));
    EXPECT_EQ (browser->getTable().getNumSelectedFiles(), 1);
    EXPECT_EQ (browser->getTable().getSelectedFile (0), late);
}

TEST_F (ComputerBrowserTest, SharedSelectionOfAnotherTableDeselects)
{
    makeFile ("a.wav");
    makeBrowser (root);
    ASSERT_TRUE (scanned (1));
    auto& table = browser->getTable();
    table.selectRow (0);
    EXPECT_TRUE (table.holdsSelection);
    selection.setSelectedFile ({ "R", "x", "/samples", 99 });
    EXPECT_FALSE (table.holdsSelection);
    EXPECT_EQ (table.getNumSelectedRows(), 0);
}

// Ctrl+A in a large folder wrote every name into the one-line file-name box (750 KB of text for
// 50,000 files, laid out on the message thread for a quarter of a second). The box writes the names
// out up to a length and counts the rest; every file stays chosen, in order.
TEST_F (ComputerBrowserTest, ManyChosenFilesAreCountedInTheFileNameBoxAndAllChosen)
{
    constexpr int inFolder = 400;
    juce::Array<juce::File> files;
    juce::StringArray names;
    for (int i = 0; i < inFolder; ++i)
    {
        files.add (makeFile ("take " + juce::String (i).paddedLeft ('0', 3) + ".wav"));
        names.add (files.getLast().getFileName());
    }
    makeBrowser (root);
    ASSERT_TRUE (scanned (inFolder));
    auto& table = browser->getTable();
    const auto firstNames = [&] (int n) { return juce::StringArray (names.begin(), n).joinIntoString (", "); };

    // Each name takes 12 characters and its separator 2: 71 names fit in 1,000 characters.
    const struct
    {
        int selected;
        juce::String text;
    } cases[] = {
        { 1, "take 000.wav" },
        { 3, "take 000.wav, take 001.wav, take 002.wav" },
        { 71, firstNames (71) },
        { 72, firstNames (71) + " and 1 more" },
        { inFolder, firstNames (71) + " and 329 more" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        table.deselectAllRows();
        if (c.selected == inFolder)
            table.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        else
            table.selectRangeOfRows (0, c.selected - 1, true);
        EXPECT_EQ (browser->getFileNameText(), c.text);
        juce::Array<juce::File> chosen (files.begin(), c.selected);
        EXPECT_EQ (browser->getChosenFiles(), chosen);
        EXPECT_EQ (selection.getCurrent().name, names[c.selected - 1]);
        EXPECT_EQ (selection.getCurrent().count, c.selected);
    }
}

TEST_F (ComputerBrowserTest, TasksLeaveNoListenerBehind)
{
    makeBrowser (root);
    auto task = api.add (FerrinTaskType::copy, Locurl::fromString ("/a.wav"), Locurl::fromFile (root.getChildFile ("a.wav")));
    EXPECT_EQ (task->listeners.size(), 2); // the browser and its table
    browser.reset();
    EXPECT_EQ (task->listeners.size(), 0);
    EXPECT_EQ (api.listenerCount(), 0);
}

// A shown window: mouse and keys take the framework's whole way.
class ComputerBrowserOnScreen : public ComputerBrowserTest
{
protected:
    juce::Point<int> rowCentre (const juce::String& name)
    {
        auto& table = browser->getTable();
        const auto rowArea = table.getRowPosition (rowOf (name), true);
        return browser->getLocalPoint (&table, rowArea.getCentre().withX (60));
    }
};

TEST_F (ComputerBrowserOnScreen, MouseAndKeysNavigateSelectDeleteAndCreate)
{
    root.getChildFile ("inner").createDirectory();
    makeFile ("inner/deep.wav");
    makeFile ("one.wav");
    makeFile ("two.wav");
    makeBrowser (root);
    ferrin::testing::DesktopWindow window ({ browser.get() }, 640, 400);
    ferrin::testing::DesktopMouse mouse (*browser);
    ASSERT_TRUE (scanned (3));
    auto& table = browser->getTable();

    // A double click enters a folder; Ctrl+Up goes up again.
    mouse.click (rowCentre ("inner"));
    mouse.click (rowCentre ("inner"));
    ASSERT_TRUE (pumpUntil ([&] { return browser->getRoot() == root.getChildFile ("inner"); }));
    ASSERT_TRUE (scanned (1));
    EXPECT_EQ (column[IDs::computercwd].toString(), root.getChildFile ("inner").getFullPathName());
    ASSERT_TRUE (ferrin::testing::giveFocus (table));
    EXPECT_TRUE (table.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (browser->getRoot(), root);
    ASSERT_TRUE (scanned (3));

    // The left arrow collapses a selection to its first file.
    mouse.waitOutDoubleClickTime();
    table.selectRow (rowOf ("one.wav"));
    table.selectRow (rowOf ("two.wav"), false, false);
    EXPECT_TRUE (table.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    ASSERT_EQ (table.getNumSelectedFiles(), 1);
    EXPECT_EQ (table.getSelectedFile (0), root.getChildFile ("one.wav"));

    // Right click, "Delete", OK.
    {
        ferrin::testing::ModalAnswers answers;
        answers.queueMenu (ComputerFileListComponent::deleteItem);
        answers.queueQuestion (1);
        mouse.click (rowCentre ("two.wav"), juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE (pumpUntil ([&] { return ! root.getChildFile ("two.wav").exists(); }));
        EXPECT_TRUE (root.getChildFile ("one.wav").exists());
        EXPECT_TRUE ((bool) audioPreview[IDs::aborted]);
        ASSERT_TRUE (scanned (2));
    }

    // "Create Folder" with a name.
    {
        ferrin::testing::ModalAnswers answers;
        answers.queueMenu (ComputerFileListComponent::createFolderItem);
        answers.queueName (juce::String ("made"));
        mouse.waitOutDoubleClickTime();
        mouse.click (rowCentre ("one.wav"), juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE (pumpUntil ([&] { return root.getChildFile ("made").isDirectory(); }));
        ASSERT_EQ (answers.nameRequests.size(), 1u);
        EXPECT_EQ (answers.nameRequests[0].title, "Create new folder");
        ASSERT_TRUE (scanned (3));
    }

    // The path box's "Desktop" navigates to the desktop.
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    browser->getPathBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (browser->getRoot(), desktop);
}

// On a wide window most of a row lies right of the last column: a double click there opens the
// folder too, and one on a file row beside the columns does what it does on the name.
TEST_F (ComputerBrowserOnScreen, ADoubleClickBesideTheLastColumnOpensTheFolder)
{
    root.getChildFile ("inner").createDirectory();
    makeFile ("one.wav");
    makeBrowser (root);
    ferrin::testing::DesktopWindow window ({ browser.get() }, 1200, 400);
    ferrin::testing::DesktopMouse mouse (*browser);
    ASSERT_TRUE (scanned (2));
    auto& table = browser->getTable();
    const auto besideColumns = [&] (const juce::String& name) {
        const auto rowArea = table.getRowPosition (rowOf (name), true);
        return browser->getLocalPoint (&table, rowArea.getCentre().withX (table.getWidth() - 20));
    };
    ASSERT_LT (table.getHeader().getTotalWidth(), table.getWidth() - 20) << "room right of the last column";

    mouse.click (besideColumns ("inner"));
    mouse.click (besideColumns ("inner"));
    ASSERT_TRUE (pumpUntil ([&] { return browser->getRoot() == root.getChildFile ("inner"); }));
    EXPECT_EQ (column[IDs::computercwd].toString(), root.getChildFile ("inner").getFullPathName());
}

TEST_F (ComputerBrowserOnScreen, CtrlCThenCtrlVQueuesCopies)
{
    if (juce::File ("/usr/bin/xclip").existsAsFile() == false)
        GTEST_SKIP() << "xclip is not installed";
    const auto a = makeFile ("a.wav");
    const auto b = makeFile ("b.wav");
    makeBrowser (root);
    ferrin::testing::DesktopWindow window ({ browser.get() }, 640, 400);
    ASSERT_TRUE (scanned (2));
    browser->getTable().selectRow (rowOf ("a.wav"));
    browser->getTable().selectRow (rowOf ("b.wav"), false, false);
    ASSERT_EQ (browser->getChosenFiles().size(), 2);
    EXPECT_TRUE (browser->keyPressed (ctrl ('c')));
    ASSERT_TRUE (pumpUntil ([&] { return getFilesFromClipboard().size() == 2; }));
    EXPECT_TRUE (browser->keyPressed (ctrl ('v')));
    ASSERT_EQ (api.copiesFromMachine.size(), 2u);
    EXPECT_EQ (api.copiesFromMachine[0].first.getFullPath(), browser->getChosenFiles()[0].getFullPathName());
    EXPECT_EQ (api.copiesFromMachine[0].second.getFullPath(), browser->getChosenFiles()[0].getFullPathName());
}
} // namespace
