// Drops onto the computer browser: rows of explorer tables, data-slot arrays and files from the
// operating system.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "computer_browser_fixture.h"
#include "explorers/file_list.h"
#include "testing/audio_fixtures.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/snapshot_folder.h"
#include "tests/jobs/raw_named_file.h"

namespace
{
using ferrin::testing::pumpUntil;

using Details = juce::DragAndDropTarget::SourceDetails;

TEST_F (ComputerBrowserTest, RowsOfAnotherComputerTableBecomeCopiesAndOwnRowsAreRefused)
{
    const auto other = scratch / "other";
    other.createDirectory();
    other.getChildFile ("kit").createDirectory();
    other.getChildFile ("kick.wav").replaceWithText ("12345");
    makeBrowser (root);

    LastSelectedFile otherSelection;
    ComputerFileBrowserComponent source (ComputerFileBrowserComponent::columnFlags, other, nullptr, nullptr, "2", 2,
                                         juce::ValueTree (IDs::COLUMN), juce::ValueTree (IDs::AUDIOPREVIEW), api,
                                         juce::ValueTree (IDs::EXPLORE), otherSelection);
    ASSERT_TRUE (pumpUntil ([&] { return source.getTable().getShownRowCount() == 2 && ! source.getListing().isStillLoading(); }));
    auto& sourceTable = source.getTable();
    sourceTable.selectRow (0);
    sourceTable.selectRow (1, false, false);
    const auto description = sourceTable.getDragSourceDescription (sourceTable.getSelectedRows());

    EXPECT_FALSE (browser->isInterestedInDragSource (Details (description, &browser->getTable(), {})));
    ASSERT_TRUE (browser->isInterestedInDragSource (Details (description, &sourceTable, {})));

    browser->itemDragEnter (Details (description, &sourceTable, {}));
    EXPECT_TRUE (browser->getDropOverlay().isVisible());
    EXPECT_TRUE (browser->getDropOverlay().supported);
    EXPECT_EQ (browser->getDropOverlay().headline, "Copy 2 items to \n" + root.getFullPathName() + "\n on " + juce::SystemStats::getComputerName());

    browser->itemDropped (Details (description, &sourceTable, {}));
    EXPECT_FALSE (browser->getDropOverlay().isVisible());
    ASSERT_EQ (api.copies.size(), 2u);
    juce::StringArray names;
    for (const auto& [from, to] : api.copies)
    {
        names.add (from.name);
        EXPECT_EQ (from.location, LocurlLocation::computer);
        EXPECT_EQ (from.path, other.getFullPathName());
        EXPECT_TRUE (from.valid);
        EXPECT_EQ (to.location, LocurlLocation::computer);
        EXPECT_EQ (to.destinationPath, root.getFullPathName());
        EXPECT_EQ (to.sourceRoot, other.getFullPathName());
        EXPECT_EQ (from.isDirectory, from.name == "kit");
    }
    names.sort (false);
    EXPECT_EQ (names, (juce::StringArray { "kick.wav", "kit" }));
}

TEST_F (ComputerBrowserTest, SlotArraysQueueOneUploadPerSlot)
{
    column.setProperty (IDs::targetMachine, 2, nullptr);
    makeBrowser (root);

    struct Case
    {
        juce::Array<juce::var> description;
        std::vector<std::string> devicePaths;
        bool several;
    };
    const Case cases[] = {
        { { juce::var ("/projects"), 3, 7 }, { "/projects/3", "/projects/7" }, true },
        { { juce::var ("/projects"), 3 }, { "/projects/3" }, false },
        { { juce::var ("/projects/"), -4 }, { "/projects/-4" }, false },
    };
    for (const auto& c : cases)
    {
        api.uploads.clear();
        browser->itemDragEnter (Details (c.description, nullptr, {}));
        EXPECT_TRUE (browser->getDropOverlay().headline.startsWith ("Copy " + juce::String (c.description.size() - 1)
                                                                    + (c.description.size() > 2 ? " items to " : " item to ")));
        browser->itemDropped (Details (c.description, nullptr, {}));
        ASSERT_EQ (api.uploads.size(), c.devicePaths.size());
        for (size_t i = 0; i < c.devicePaths.size(); ++i)
        {
            const auto& [device, devicePath, computerPath, several] = api.uploads[i];
            EXPECT_EQ (device, 2);
            EXPECT_EQ (devicePath, c.devicePaths[i]);
            EXPECT_EQ (computerPath, root.getFullPathName().toStdString());
            EXPECT_EQ (several, c.several);
        }
    }
}

TEST_F (ComputerBrowserTest, UnreadableDragTextShowsNothingAndQueuesNothing)
{
    makeBrowser (root);
    for (const auto& text : { juce::String ("<FILELIST"), juce::String ("not xml"), juce::String() })
    {
        browser->itemDragEnter (Details (text, nullptr, {}));
        EXPECT_FALSE (browser->getDropOverlay().isVisible()) << text;
        browser->itemDropped (Details (text, nullptr, {}));
    }
    browser->itemDragEnter (Details (42, nullptr, {}));
    browser->itemDropped (Details (42, nullptr, {}));
    EXPECT_TRUE (api.copies.empty());
    EXPECT_TRUE (api.uploads.empty());
    // Each text that is no XML is listed as a failed row saying why ("<FILELIST" reads as an empty
    // list); what is no text is no drag of ours.
    const juce::String refused ("listFailed Nothing was dropped: the description of the dragged items could not be read");
    EXPECT_EQ (api.calls, (juce::StringArray { refused, refused }));
}

// The drag text of thousands of rows was refused by the cap meant for settings files (about 4,090
// rows): nothing was queued and nothing said why.
TEST_F (ComputerBrowserTest, DragsOfThousandsOfRowsAreAllQueued)
{
    makeBrowser (root);
    for (const int count : { 5000, 20000 })
    {
        api.copies.clear();
        std::vector<FileList::DeviceRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back ({ 7, "/samples", "take " + juce::String (i) + ".wav", 100, static_cast<juce::uint32> (i), false });
        const auto text = FileList::describeDeviceRows (7, "/samples", rows);
        browser->itemDragEnter (Details (text, nullptr, {}));
        EXPECT_EQ (browser->getDropOverlay().headline.upToFirstOccurrenceOf ("\n", false, false), "Copy " + juce::String (count) + " items to ");
        browser->itemDropped (Details (text, nullptr, {}));
        ASSERT_TRUE (pumpUntil ([&] { return ! browser->isQueuingRequests(); }));
        ASSERT_EQ (api.copies.size(), (size_t) count);
        EXPECT_EQ (api.copies.back().first.name, rows.back().name);
        EXPECT_EQ (api.copies.back().first.location, 7);
    }
    EXPECT_TRUE (api.calls.isEmpty());
}

// A drag of 100,000 device entries or slots, or a paste of 100,000 names, asked for every copy
// inside the action, holding the window for the whole loop: the copies are asked for in slices, the same
// copies in the same order.
TEST_F (ComputerBrowserTest, AHundredThousandRowsAreQueuedInSlices)
{
    column.setProperty (IDs::targetMachine, 7, nullptr);
    makeBrowser (root);
    constexpr int count = 100000;
    const auto nameOf = [] (size_t i) { return "take " + juce::String ((int) i) + ".wav"; };
    std::vector<FileList::DeviceRow> rows;
    juce::Array<juce::var> slots { juce::var ("/projects") };
    juce::StringArray pasted;
    for (size_t i = 0; i < (size_t) count; ++i)
    {
        rows.push_back ({ 7, "/samples", nameOf (i), 100, 0, false });
        slots.add ((int) i);
        pasted.add ("/elsewhere/" + nameOf (i));
    }
    const auto rowsText = FileList::describeDeviceRows (7, "/samples", rows);

    struct Case
    {
        const char* action;
        std::function<void()> start;
        std::function<size_t()> asked;
        // What the i-th request names, and what it should.
        std::function<juce::String (size_t)> named, expected;
    };
    const Case cases[] = {
        { "device rows", [&] { browser->itemDropped (Details (rowsText, nullptr, {})); }, [&] { return api.copies.size(); },
          [&] (size_t i) { return api.copies[i].first.name; }, nameOf },
        { "slots", [&] { browser->itemDropped (Details (slots, nullptr, {})); }, [&] { return api.uploads.size(); },
          [&] (size_t i) { return juce::String (std::get<1> (api.uploads[i])); }, [] (size_t i) { return "/projects/" + juce::String ((int) i); } },
        { "paste", [&] { browser->pasteFiles (pasted); }, [&] { return api.copiesFromMachine.size(); },
          [&] (size_t i) { return api.copiesFromMachine[i].second.name; }, nameOf },
    };
    for (const auto& c : cases)
    {
        c.start();
        EXPECT_LT (c.asked(), (size_t) count) << c.action << ": every request was made inside the action";
        ASSERT_TRUE (pumpUntil ([&] { return ! browser->isQueuingRequests(); }, 600000)) << c.action;
        ASSERT_EQ (c.asked(), (size_t) count) << c.action;
        for (size_t i = 0; i < (size_t) count; ++i)
            ASSERT_EQ (c.named (i), c.expected (i)) << c.action;
    }
}

TEST_F (ComputerBrowserTest, DropTextWithLineBreaksInsideQuotesStaysOneName)
{
    makeBrowser (root);
    const auto text = FileList::describeDeviceRows (3, "/samples", { { 3, "/samples", "a\nb.wav", 10, 5, false } });
    browser->itemDropped (Details (text, nullptr, {}));
    ASSERT_EQ (api.copies.size(), 1u);
    EXPECT_EQ (api.copies[0].first.location, 3);
    EXPECT_EQ (api.copies[0].first.name, "a\nb.wav");
    EXPECT_EQ (api.copies[0].first.path, "/samples");
    EXPECT_EQ (api.copies[0].second.sourceRoot, "/samples");
}

// The rows a table described are not copied once that table is gone (its device unplugged, its
// page left) while the drag went on; a drag that never had a source component still counts.
TEST_F (ComputerBrowserTest, RowsOfATableDestroyedDuringTheDragAreIgnored)
{
    makeBrowser (root);
    const auto text = FileList::describeDeviceRows (3, "/samples", { { 3, "/samples", "kick.wav", 10, 5, false } });

    auto table = std::make_unique<juce::Component> ("External Machine");
    const Details fromTable (text, table.get(), {});
    browser->itemDragEnter (fromTable);
    table.reset();
    browser->itemDropped (fromTable);
    EXPECT_FALSE (browser->getDropOverlay().isVisible());
    EXPECT_TRUE (api.copies.empty());

    juce::Component stillThere ("External Machine");
    browser->itemDropped (Details (text, &stillThere, {}));
    browser->itemDropped (Details (text, nullptr, {}));
    EXPECT_EQ (api.copies.size(), 2u);
}

TEST_F (ComputerBrowserTest, OperatingSystemDropsCopyBesideExistingNames)
{
    const auto outside = scratch / "outside";
    outside.createDirectory();
    const auto take = outside.getChildFile ("take.wav");
    take.replaceWithText ("take");
    makeFile ("take.wav", "older");
    const auto control = outside.getChildFile (juce::String ("tab\there\x01.wav"));
    control.replaceWithText ("ctl");
    const auto folder = outside.getChildFile ("folder");
    folder.createDirectory();
    // 251 bytes of stem and ".wav": the longest name; its "(2)" form is too long for the file system.
    const auto longName = juce::String::repeatedString ("n", 251) + ".wav";
    const auto longFile = outside.getChildFile (longName);
    // Written in place: replaceWithText's temporary name would be too long.
    const auto writeInPlace = [] (const juce::File& file, const juce::String& text) {
        juce::FileOutputStream out (file);
        return out.openedOk() && out.writeText (text, false, false, nullptr);
    };
    ASSERT_TRUE (writeInPlace (longFile, "long"));
    ASSERT_TRUE (writeInPlace (root.getChildFile (longName), "existing"));

    makeBrowser (root);
    browser->fileDragEnter ({ take.getFullPathName() }, 0, 0);
    EXPECT_TRUE (browser->getDropOverlay().isVisible());
    EXPECT_TRUE (browser->getDropOverlay().headline.startsWith ("Copy 1 item to \n"));
    const auto before = browser->getRefreshCount();
    browser->filesDropped ({ take.getFullPathName(), folder.getFullPathName(), longFile.getFullPathName(), control.getFullPathName(), "" }, 0, 0);
    browser->filesDropped ({ take.getFullPathName() }, 0, 0);
    EXPECT_FALSE (browser->getDropOverlay().isVisible());
    // Copied off the message thread, one drop after the other.
    ASSERT_TRUE (pumpUntil ([&] { return ! browser->isCopyingDrop(); }));
    EXPECT_EQ (browser->getRefreshCount(), before + 2);

    EXPECT_EQ (root.getChildFile ("take.wav").loadFileAsString(), "older");
    EXPECT_EQ (root.getChildFile ("take(2).wav").loadFileAsString(), "take");
    EXPECT_EQ (root.getChildFile ("take(3).wav").loadFileAsString(), "take");
    EXPECT_EQ (root.getChildFile (control.getFileName()).loadFileAsString(), "ctl");
    EXPECT_FALSE (root.getChildFile ("folder").exists());
    EXPECT_EQ (root.getChildFile (longName).loadFileAsString(), "existing");
    EXPECT_EQ (root.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 5);
}

// A FIFO dropped from the operating system was copied on the message thread: its open waited for a
// writer, and the window stood still for good. It is no file to copy; the others are still copied.
TEST_F (ComputerBrowserTest, ADroppedFifoIsNotCopiedAndHoldsNothing)
{
    const auto outside = scratch / "outside";
    outside.createDirectory();
    const auto fifo = outside.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto take = outside.getChildFile ("take.wav");
    take.replaceWithText ("take");
    makeBrowser (root);

    // Should the copy open the FIFO, this writer lets it end after a while, so that the test fails
    // rather than hangs.
    std::atomic<bool> dropReturned { false };
    std::thread rescue ([&] {
        for (int i = 0; i < 300 && ! dropReturned.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        if (const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
            ::close (fd);
    });
    const auto before = browser->getRefreshCount();
    browser->filesDropped ({ fifo.getFullPathName(), take.getFullPathName() }, 0, 0);
    dropReturned = true;
    ASSERT_TRUE (pumpUntil ([&] { return ! browser->isCopyingDrop(); }));
    rescue.join();
    EXPECT_EQ (browser->getRefreshCount(), before + 1);
    EXPECT_FALSE (root.getChildFile ("pipe.wav").exists());
    EXPECT_EQ (root.getChildFile ("take.wav").loadFileAsString(), "take");
}

// A dropped path whose name is not valid UTF-8 (C0 80 is an overlong zero) is held by JUCE as it is:
// it is refused by name, and the other files are copied.
TEST_F (ComputerBrowserTest, DroppedNamesThatAreNotValidUtf8AreRefusedByName)
{
    const auto outside = scratch / "outside";
    outside.createDirectory();
    const auto take = outside.getChildFile ("take.wav");
    take.replaceWithText ("take");
    RawNamedFile other (outside, "other\xc0\x80, a name that goes on for a while.wav");
    ASSERT_TRUE (other.made);
    juce::StringArray messages;
    makeBrowser (root);
    browser->getTable().showMessage = [&messages] (const juce::String&, const juce::String& message) { messages.add (message); };

    // Added one by one: JUCE's list constructor copies its first text through a StringRef, as it is measured.
    juce::StringArray dropped;
    dropped.add (juce::String::fromUTF8 (other.path.data(), (int) other.path.size()));
    dropped.add (take.getFullPathName());
    browser->fileDragEnter (dropped, 0, 0);
    EXPECT_TRUE (browser->getDropOverlay().headline.startsWith ("Copy 1 item to \n"));
    browser->filesDropped (dropped, 0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return ! browser->isCopyingDrop(); }));
    EXPECT_EQ (root.getChildFile ("take.wav").loadFileAsString(), "take");
    EXPECT_EQ (root.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("other" + juce::String::repeatedString (juce::String::charToString (0xfffd), 2) + ", a name"))
        << messages[0];
}

TEST_F (ComputerBrowserTest, Snapshots)
{
    ASSERT_TRUE (ferrin::testing::writeWavFile (root.getChildFile ("stereo take.wav"),
                                                ferrin::testing::makeAudio (2, 64, [] (int, int) { return 0.0f; }), 48000, 24));
    makeFile ("notes.txt", "some notes");
    makeFile ("kit.zip", "zip");
    root.getChildFile ("drums").createDirectory();
    explore.setProperty (IDs::dataSource, 1, nullptr);
    makeBrowser (root);
    browser->setHue (6);
    ASSERT_TRUE (scanned (4));
    browser->getTable().selectRow (rowOf ("stereo take.wav"));

    const auto withColumns = browser->createComponentSnapshot (browser->getLocalBounds());
    EXPECT_TRUE (ferrin::testing::saveSnapshot (withColumns, "computer-browser"));
    // The selected row is filled with the highlight colour; the frame is drawn around the table.
    const auto& table = browser->getTable();
    const auto rowArea = table.getRowPosition (rowOf ("stereo take.wav"), true).translated (table.getX(), table.getY());
    const auto otherRow = table.getRowPosition (rowOf ("notes.txt"), true).translated (table.getX(), table.getY());
    EXPECT_NE (withColumns.getPixelAt (rowArea.getRight() - 3, rowArea.getCentreY()),
               withColumns.getPixelAt (otherRow.getRight() - 3, otherRow.getCentreY()));
    EXPECT_EQ (withColumns.getPixelAt (table.getX(), table.getBottom() - 5).getARGB(), 0xff646464u);

    browser->itemDragEnter (Details (juce::Array<juce::var> { juce::var ("/projects"), 3, 7 }, nullptr, {}));
    const auto withOverlay = browser->createComponentSnapshot (browser->getLocalBounds());
    EXPECT_TRUE (ferrin::testing::saveSnapshot (withOverlay, "computer-browser-drop-overlay"));
    EXPECT_NE (withOverlay.getPixelAt (rowArea.getRight() - 3, rowArea.getCentreY()), withColumns.getPixelAt (rowArea.getRight() - 3, rowArea.getCentreY()));
}
} // namespace
