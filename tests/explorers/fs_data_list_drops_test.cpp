// Files dropped onto slots, from the operating system and from the computer table, hostile names
// included: each file sent takes its own slot, and nothing else is sent.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include <unistd.h>

#include "data_slot_fixture.h"
#include "explorers/file_list.h"
#include "jobs/import_choices.h"
#include "jobs/message_thread_slices.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/message_thread_stall.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/snapshot_folder.h"
#include "testing/work_on_core.h"
#include "tests/jobs/scratch_folder.h"

using namespace ferrin::testing;

namespace
{
class SlotDropTest : public DataSlotTest
{
protected:
    SlotDropTest()
    {
        table = makeTable ("/samples", FsDataList::sampleKind);
        table->fileFilterPattern = "*.wav";
        std::vector<DataListingEntry> slots;
        for (int slot = 1; slot <= 16; ++slot)
            slots.push_back (slotEntry (slot, slot == 1 || slot == 4, slot != 6));
        list (*table, slots);
    }

    juce::File makeFile (const juce::String& relative)
    {
        auto file = scratch.folder.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        // Written in place: a replacement through a temporary file would need a longer name than 255 bytes.
        juce::FileOutputStream (file).writeText ("RIFF", false, false, nullptr);
        return file;
    }

    // The slot and computer path of every download, in order.
    std::vector<std::pair<int, juce::String>> downloads() const
    {
        std::vector<std::pair<int, juce::String>> result;
        for (const auto& line : api.log)
        {
            EXPECT_TRUE (line.startsWith ("download 7:/samples/")) << line;
            const auto rest = line.fromFirstOccurrenceOf ("download 7:/samples/", false, false);
            result.emplace_back (rest.upToFirstOccurrenceOf (" ", false, false).getIntValue(), rest.fromFirstOccurrenceOf (" ", false, false));
        }
        return result;
    }

    int rowY (int row) const { return table->getHeaderHeight() + row * table->getRowHeight() + 5; }

    ScratchFolder scratch;
    std::unique_ptr<FsDataList> table;
};
} // namespace

TEST_F (SlotDropTest, HostileNamesEachTakeTheirOwnSlot)
{
    const auto longName = juce::String::repeatedString ("n", 251) + ".wav";
    const juce::Array<juce::File> files {
        makeFile ("a..b.wav"),
        makeFile ("..dots.wav"),
        makeFile (juce::String ("ctl") + juce::String::charToString (1) + "\nx.wav"),
        makeFile (longName),
        makeFile ("one/kick.wav"),
        makeFile ("two/kick.wav"),
    };
    ASSERT_EQ (files.getLast().getParentDirectory().getFileName(), "two");
    ASSERT_TRUE (files[3].existsAsFile()) << "a 255-byte name";
    // A folder holding a link back to itself, and a file beside it.
    const auto looped = scratch.folder.getChildFile ("looped");
    const auto inLoop = makeFile ("looped/inner.wav");
    ASSERT_EQ (symlink (looped.getFullPathName().toRawUTF8(), looped.getChildFile ("again").getFullPathName().toRawUTF8()), 0);
    makeFile ("looped/notes.txt");

    juce::StringArray dropped;
    for (const auto& file : files)
        dropped.add (file.getFullPathName());
    dropped.add (looped.getFullPathName());
    dropped.add (scratch.folder.getFullPathName() + "/one/../two/kick.wav"); // the same file once more, by another way

    // From the operating system: free, writable slots from the drop row on (2, 3, 5, 7, 8, ...).
    table->fileDragEnter (dropped, 10, rowY (1));
    ASSERT_TRUE (table->areFilesAcceptable());
    table->filesDropped (dropped, 10, rowY (1));
    ASSERT_TRUE (pumpUntil ([this] { return ! table->isHandlingDrop(); }));
    const auto sent = downloads();
    ASSERT_EQ (sent.size(), 8u) << api.log.joinIntoString ("\n");
    const std::vector<int> expectedSlots { 2, 3, 5, 7, 8, 9, 10, 11 };
    std::set<juce::String> sentPaths;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ (sent[i].first, expectedSlots[i]);
        EXPECT_TRUE (juce::File (sent[i].second).existsAsFile()) << sent[i].second;
        EXPECT_TRUE (juce::File (sent[i].second).isAChildOf (scratch.folder));
        sentPaths.insert (sent[i].second);
    }
    for (const auto& file : files)
        EXPECT_EQ (sentPaths.count (file.getFullPathName()), 1u) << file.getFullPathName();
    EXPECT_EQ (sentPaths.count (inLoop.getFullPathName()), 1u);
    EXPECT_TRUE (multipleFilesDropped.load());

    // From the computer table: consecutive slot numbers from the target on.
    api.log.clear();
    const auto description = FileList::describeComputerFiles (scratch.folder, files);
    table->itemDropped ({ description, nullptr, { 10, rowY (6) } });
    const auto listed = downloads();
    ASSERT_EQ (listed.size(), (size_t) files.size());
    for (int i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ (listed[(size_t) i].first, 7 + i);
        EXPECT_EQ (listed[(size_t) i].second, files[i].getFullPathName());
    }
}

// The drag text of thousands of rows was refused by the cap meant for settings files (about 4,090
// rows): nothing was sent and nothing said why.
TEST_F (SlotDropTest, DragsOfThousandsOfFilesAreAllQueued)
{
    juce::Array<juce::File> files;
    for (int i = 0; i < 20000; ++i)
        files.add (makeFile ("many/take " + juce::String (i) + ".wav"));
    for (const int count : { 5000, 20000 })
    {
        std::vector<DataListingEntry> slots;
        for (int slot = 1; slot <= count; ++slot)
            slots.push_back (slotEntry (slot, false));
        list (*table, slots);
        api.log.clear();
        juce::Array<juce::File> dragged;
        dragged.addArray (files, 0, count);
        table->itemDropped ({ FileList::describeComputerFiles (scratch.folder, dragged), nullptr, { 10, rowY (0) } });
        ASSERT_TRUE (pumpUntil ([this] { return ! table->isHandlingDrop(); }));
        const auto sent = downloads();
        ASSERT_EQ (sent.size(), (size_t) count);
        EXPECT_EQ (sent.back(), std::make_pair (count, dragged.getLast().getFullPathName()));
    }
    EXPECT_TRUE (api.calls.isEmpty());
}

// A drag text that cannot be read is listed as a failed row saying why, not dropped in silence.
TEST_F (SlotDropTest, AnUnreadableDragIsListedAsFailed)
{
    table->itemDropped ({ juce::String ("not xml"), nullptr, { 10, rowY (1) } });
    EXPECT_TRUE (api.log.isEmpty());
    EXPECT_EQ (api.calls, juce::StringArray { "listFailed Nothing was dropped: the description of the dragged items could not be read" });
}

// A dropped folder was walked on the message thread (about 1 s of frozen window per 100,000 files,
// plus the disk's time).
TEST_F (SlotDropTest, AFolderOfAHundredThousandFilesIsWalkedOffTheMessageThread)
{
    constexpr int count = 100000;
    const auto big = scratch.folder.getChildFile ("big");
    for (int i = 0; i < count; ++i)
    {
        const auto kit = big.getChildFile ("Kit" + juce::String (i / 1000));
        if (i % 1000 == 0)
            kit.createDirectory();
        kit.getChildFile ("f" + juce::String (i) + ".wav").create();
    }
    const juce::StringArray dropped { big.getFullPathName() };

    MessageThreadStallMeter stalls;
    table->fileDragEnter (dropped, 10, rowY (1));
    table->filesDropped (dropped, 10, rowY (1));
    EXPECT_TRUE (messages.isEmpty()) << "the folder was walked before the drop returned";
    EXPECT_TRUE (table->isHandlingDrop());
    ASSERT_TRUE (pumpUntil ([this] { return ! table->isHandlingDrop(); }, 600000));
    const auto longestStallMs = stalls.longestStallMs();
    RecordProperty ("longest_message_thread_stall_ms", juce::String (longestStallMs, 1).toStdString());
    std::cout << "longest message-thread stall: " << longestStallMs << " ms\n";

    // All of them counted: more than the free slots, so none is sent.
    EXPECT_TRUE (api.log.isEmpty());
    EXPECT_EQ (messages, (juce::StringArray { "Error: " + table->notEnoughSlotsMessage (count, table->countFreeSlotsFrom (2)) }));
}

// A link to a folder inside a dropped folder is not followed, from the operating system or from the
// computer table: it could lead to a large tree elsewhere, or to a folder dropped anyway.
TEST_F (SlotDropTest, LinksToFoldersInsideADroppedFolderAreNotFollowed)
{
    const auto inside = makeFile ("kit/kick.wav");
    makeFile ("elsewhere/outside.wav");
    ASSERT_EQ (symlink ("../elsewhere", scratch.folder.getChildFile ("kit/link").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("../elsewhere", scratch.folder.getChildFile ("kit/link again").getFullPathName().toRawUTF8()), 0);
    const auto kit = scratch.folder.getChildFile ("kit");

    table->fileDragEnter ({ kit.getFullPathName() }, 10, rowY (1));
    table->filesDropped ({ kit.getFullPathName() }, 10, rowY (1));
    ASSERT_TRUE (pumpUntil ([this] { return ! table->isHandlingDrop(); }));
    EXPECT_EQ (downloads(), (std::vector<std::pair<int, juce::String>> { { 2, inside.getFullPathName() } }));

    api.log.clear();
    table->itemDropped ({ FileList::describeComputerFiles (scratch.folder, { kit }), nullptr, { 10, rowY (2) } });
    ASSERT_TRUE (pumpUntil ([this] { return ! table->isHandlingDrop(); }));
    EXPECT_EQ (downloads(), (std::vector<std::pair<int, juce::String>> { { 3, inside.getFullPathName() } }));
}

TEST_F (SlotDropTest, TooFewFreeSlotsSendNothing)
{
    const juce::StringArray three { makeFile ("1.wav").getFullPathName(), makeFile ("2.wav").getFullPathName(),
                                    makeFile ("3.wav").getFullPathName() };
    list (*table, { slotEntry (1, true), slotEntry (2, false), slotEntry (3, true), slotEntry (4, false) });
    table->fileDragEnter (three, 10, rowY (0));
    table->filesDropped (three, 10, rowY (0));
    EXPECT_TRUE (api.log.isEmpty());
    EXPECT_EQ (messages, (juce::StringArray { "Error: " + table->notEnoughSlotsMessage (3, 2) }));

    // A folder without matching files sends nothing either.
    makeFile ("empty/readme.txt");
    const juce::StringArray folder { scratch.folder.getChildFile ("empty").getFullPathName() };
    table->fileDragEnter (folder, 10, rowY (1));
    table->filesDropped (folder, 10, rowY (1));
    ASSERT_TRUE (pumpUntil ([this] { return ! table->isHandlingDrop(); }));
    EXPECT_TRUE (api.log.isEmpty());
}

TEST_F (SlotDropTest, UnsupportedFilesDarkenTheTableAndDropNothing)
{
    const juce::StringArray text { makeFile ("notes.txt").getFullPathName() };
    table->fileDragEnter (text, 10, rowY (2));
    EXPECT_FALSE (table->areFilesAcceptable());
    EXPECT_EQ (table->getDropRow(), -1);

    const auto image = paintComponent (*table);
    const auto expected = juce::Colour (0xff661212); // ff1e1e1e under 66d20000
    EXPECT_EQ (pixelAt (image, 2, 2), expected);
    EXPECT_EQ (pixelAt (image, image.getWidth() - 3, image.getHeight() - 3), expected);
    saveSnapshot (image, "data-slot-table-unsupported-drop");

    table->filesDropped (text, 10, rowY (2));
    EXPECT_TRUE (api.log.isEmpty());
    EXPECT_FALSE (table->isFileDragOver());

    // Without a device: not acceptable, and no overlay.
    devices.removeAllChildren (nullptr);
    table->fileDragEnter ({ makeFile ("k.wav").getFullPathName() }, 10, rowY (2));
    EXPECT_FALSE (table->areFilesAcceptable());
    EXPECT_NE (pixelAt (paintComponent (*table), 2, 30), expected);
    table->filesDropped ({ makeFile ("k.wav").getFullPathName() }, 10, rowY (2));
    EXPECT_TRUE (api.log.isEmpty());
}

// A dropped path whose name is not valid UTF-8 (C0 80 is an overlong zero) is held by JUCE as it is:
// it is refused by name, and the other files are sent.
TEST_F (SlotDropTest, DroppedNamesThatAreNotValidUtf8AreRefusedByName)
{
    const auto kick = makeFile ("kick.wav");
    const std::string raw = scratch.folder.getFullPathName().toStdString() + "/snare\xc0\x80, a name that goes on for a while.wav";
    const juce::StringArray dropped { kick.getFullPathName(), juce::String::fromUTF8 (raw.data(), (int) raw.size()) };
    table->fileDragEnter (dropped, 10, rowY (1));
    EXPECT_TRUE (table->areFilesAcceptable());
    table->filesDropped (dropped, 10, rowY (1));
    ASSERT_TRUE (pumpUntil ([this] { return ! table->isHandlingDrop(); }));

    EXPECT_EQ (downloads(), (std::vector<std::pair<int, juce::String>> { { 2, kick.getFullPathName() } }));
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("snare" + juce::String::repeatedString (juce::String::charToString (0xfffd), 2) + ", a name")) << messages[0];
}

// Dropped files were all handed to the facade in one go, and 100,000 of them held the window for
// seconds. Each download here takes longer than a slice, and the first one posts a message that
// lists every slot as taken: the message runs between the files, and the files still go to the
// slots chosen at the drop.
TEST_F (SlotDropTest, DroppedFilesAreSentInSlicesThatGiveTheWindowBack)
{
    const juce::Array<juce::File> files { makeFile ("one.wav"), makeFile ("two.wav"), makeFile ("three.wav") };
    api.onDownload = [this] {
        if (api.log.size() == 1)
            juce::MessageManager::callAsync ([this] {
                api.log.add ("message loop");
                std::vector<DataListingEntry> taken;
                for (int slot = 1; slot <= 16; ++slot)
                    taken.push_back (slotEntry (slot, true));
                list (*table, taken);
            });
        ferrin::testing::workOnCoreFor (MessageThreadSlices::sliceMs + 1.0);
    };
    struct Case
    {
        const char* name;
        std::function<void()> drop;
        juce::StringArray expected;
    };
    const auto sent = [&files] (int index, int slot) { return "download 7:/samples/" + juce::String (slot) + " " + files[index].getFullPathName(); };
    const auto paths = [&files] {
        juce::StringArray result;
        for (const auto& f : files)
            result.add (f.getFullPathName());
        return result;
    }();
    const Case cases[] = {
        // Free slots from the drop row on, past the taken and the protected ones.
        { "from the desktop",
          [&] {
              table->fileDragEnter (paths, 10, rowY (2));
              table->filesDropped (paths, 10, rowY (2));
          },
          { sent (0, 3), "message loop", sent (1, 5), sent (2, 7) } },
        // Consecutive slots from the drop target on.
        { "from the computer table",
          [&] { table->itemDropped ({ FileList::describeComputerFiles (scratch.folder, files), nullptr, { 10, rowY (2) } }); },
          { sent (0, 3), "message loop", sent (1, 4), sent (2, 5) } },
    };
    for (const auto& c : cases)
    {
        std::vector<DataListingEntry> slots;
        for (int slot = 1; slot <= 16; ++slot)
            slots.push_back (slotEntry (slot, slot == 1 || slot == 4, slot != 6));
        list (*table, slots);
        api.log.clear();
        c.drop();
        EXPECT_EQ (api.log.size(), 1) << c.name << ": the drop returned after " << api.log.size() << " downloads";
        ASSERT_TRUE (pumpUntil ([this] { return ! table->isHandlingDrop(); })) << c.name;
        EXPECT_EQ (api.log, c.expected) << c.name;
    }
}

// A drop with more files than writable free slots logged a line per file left over: 100,000 lines
// for a large folder, pushing everything earlier out of the log.
TEST_F (SlotDropTest, FilesLeftWithoutASlotTakeOneLogLineAndOneMessage)
{
    juce::StringArray five;
    for (int i = 1; i <= 5; ++i)
        five.add (makeFile (juce::String (i) + ".wav").getFullPathName());
    // Five free slots, three of them write-protected.
    list (*table, { slotEntry (1, false), slotEntry (2, false), slotEntry (3, false, false), slotEntry (4, false, false), slotEntry (5, false, false), slotEntry (6, true) });
    ScopedLogCapture log;
    table->fileDragEnter (five, 10, rowY (0));
    table->filesDropped (five, 10, rowY (0));
    ASSERT_TRUE (pumpUntil ([this] { return ! table->isHandlingDrop(); }));

    EXPECT_EQ (downloads(), (std::vector<std::pair<int, juce::String>> { { 1, five[0] }, { 2, five[1] } }));
    int lines = 0;
    for (const auto& line : log.sink().lines())
        lines += juce::String (line.text).startsWith ("Couldn't find empty slot") ? 1 : 0;
    EXPECT_EQ (lines, 1);
    EXPECT_TRUE (log.contains (spdlog::level::err, "Couldn't find empty slot for " + five[2].toStdString() + " and 2 more file(s)"));
    // The user is told once, for the whole drop (it was only logged).
    const juce::String told = "Error: 3 of the 5 dropped file(s) were not sent: no free slot was found for them (the first: " + five[2] + ")";
    EXPECT_EQ (messages, juce::StringArray { told });

    // The same for the computer table's rows dropped onto a slot (those were not even logged).
    api.log.clear();
    messages.clear();
    juce::Array<juce::File> files;
    for (const auto& path : five)
        files.add (juce::File (path));
    table->itemDropped ({ FileList::describeComputerFiles (scratch.folder, files), nullptr, { 10, rowY (0) } });
    ASSERT_TRUE (pumpUntil ([this] { return ! table->isHandlingDrop(); }));
    EXPECT_EQ (downloads(), (std::vector<std::pair<int, juce::String>> { { 1, five[0] }, { 2, five[1] } }));
    EXPECT_EQ (messages, juce::StringArray { told });
}
