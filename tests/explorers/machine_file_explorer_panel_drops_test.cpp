// Drops onto the device explorer panel: rows of the explorer tables and files from the operating
// system; and the refresh of the shown folder after finished jobs.
#include <gtest/gtest.h>

#include <iostream>

#include "device_explorer_fixture.h"
#include "explorers/file_list.h"
#include "testing/log_capture.h"
#include "testing/message_thread_stall.h"
#include "tests/jobs/scratch_folder.h"

namespace
{
using Details = juce::DragAndDropTarget::SourceDetails;
using ferrin::testing::pumpUntil;

// Fixture for drags onto the panel. The scratch folder holds real files and folders for the tests
// that need them on disk. The two bare components stand in as drag sources: computerTable counts
// as the table of computer files only once a test has named it "Local Machine", while
// unknownSource keeps its empty name, so that a drop from it can be shown to do nothing.
class DeviceExplorerDropTest : public DeviceExplorerTest
{
protected:
    // A trailing slash in the name asks for a folder, any other name for a file with one byte of
    // text. JUCE strips the slash from the path, so "Kits/" comes back as a File whose name is
    // "Kits". Calling it again with the same name is harmless: the folder stays and the file's
    // text is written anew.
    juce::File makeFile (const juce::String& name)
    {
        auto file = scratch.folder.getChildFile (name);
        if (name.endsWith ("/"))
            file.createDirectory();
        else
            file.replaceWithText ("x");
        return file;
    }

    // Creates the entries on disk first and then builds the drag text of the computer table from
    // them, relative to the scratch folder. The order matters for folders, which can only be told
    // from files by looking at the disk.
    juce::String computerList (const juce::StringArray& names)
    {
        juce::Array<juce::File> files;
        for (const auto& name : names)
            files.add (makeFile (name));
        return FileList::describeComputerFiles (scratch.folder, files);
    }

    ScratchFolder scratch;
    juce::Component computerTable;
    juce::Component unknownSource;
};

// Asks the panel about drags from the computer table while the device tree changes beneath it. The
// panel is made once, after the first device is in the tree, and kept for all cases, so each
// answer has to come from the device as it is now and not from what the panel saw when it was
// built.
TEST_F (DeviceExplorerDropTest, ComputerFilesAreTestedAgainstTheDevicesPresetWriter)
{
    computerTable.setName ("Local Machine");
    struct Case
    {
        bool rawWriter;
        juce::StringArray files;
        bool accepted;
    };
    // With the raw writer presets pass and samples do not; without it the answers swap. One wrong
    // file spoils the drag: "lead.pt-pst" with "kick.wav" is refused although the preset alone is
    // accepted. "LEAD.PT-PST" is refused without the raw writer just as its lower-case form is, so
    // the ending is compared without regard to case.
    const Case cases[] = {
        { true, { "kick.wav" }, false },
        { true, { "lead.pt-pst" }, true },
        { false, { "kick.wav" }, true },
        { false, { "lead.pt-pst" }, false },
        { true, { "Kits/", "lead.pt-pst" }, true }, // folders are not tested
        { true, { "lead.pt-pst", "kick.wav" }, false },
        { false, { "LEAD.PT-PST" }, false },
    };
    for (const auto& c : cases)
    {
        devices.removeAllChildren (nullptr);
        if (c.rawWriter)
            addDevice (device, { IDs::fsReadDir, IDs::fsRawOpenFileWriter });
        else
            addDevice (device, { IDs::fsReadDir });
        if (panel == nullptr)
            makePanel();
        EXPECT_EQ (panel->isInterestedInDragSource (Details (computerList (c.files), &computerTable, {})), c.accepted)
            << c.files.joinIntoString (",") << " raw " << (int) c.rawWriter;
    }

    // A device with both file systems takes samples on its sample side and presets on its raw
    // side, whichever writer it reports.
    for (const auto side : { 1, 2 })
    {
        devices.removeAllChildren (nullptr);
        addDevice (device, { IDs::fsReadDir, IDs::fsRawReadDir, IDs::fsWriteFile, IDs::fsRawWriteFile, IDs::fsRawOpenFileWriter });
        // The side is set after the device is back in the tree with both listing methods. The
        // assertion on it guards the four expectations below, which would otherwise test the wrong
        // side without saying so.
        panel->setFileSystem (side);
        ASSERT_EQ (panel->getFileSystem(), side);
        // The raw writer is reported in both rounds, yet on side 1 only the sample is taken and on
        // side 2 only the preset, so with two file systems the chosen side decides. The same rule
        // is checked for rows of the computer table and for paths from the operating system, which
        // reach the panel through different methods.
        EXPECT_EQ (panel->isInterestedInDragSource (Details (computerList ({ "kick.wav" }), &computerTable, {})), side == 1);
        EXPECT_EQ (panel->isInterestedInDragSource (Details (computerList ({ "lead.pt-pst" }), &computerTable, {})), side == 2);
        EXPECT_EQ (panel->isFileDragAcceptable ({ makeFile ("kick.wav").getFullPathName() }), side == 1);
        EXPECT_EQ (panel->isFileDragAcceptable ({ makeFile ("lead.pt-pst").getFullPathName() }), side == 2);
    }
    // The loop ended on side 2; the remaining checks run on the sample side.
    panel->setFileSystem (1);

    // Rows of the panel's own table, and what is no text, are refused; a text that is no file list
    // is taken, so that its drop lists why nothing came of it.
    show ("/a", { { "kick.wav" } });
    // A row is selected so that the description holds a real entry. The refusal then rests on the
    // source being the panel's own table and not on an empty text.
    table().selectRow (0);
    EXPECT_FALSE (panel->isInterestedInDragSource (Details (table().getDragSourceDescription (table().getSelectedRows()), &table(), {})));
    EXPECT_FALSE (panel->isInterestedInDragSource (Details (42, &computerTable, {})));
    ASSERT_TRUE (panel->isInterestedInDragSource (Details ("not xml", &computerTable, {})));
    panel->itemDropped (Details ("not xml", &computerTable, {}));
    EXPECT_TRUE (api.copies.empty());
    // The whole list is compared, so the unreadable text must give exactly one message, and the
    // sources refused above, which were only asked about and never dropped, must have given none.
    EXPECT_EQ (api.calls, juce::StringArray { "listFailed Nothing was dropped: the description of the dragged items could not be read" });
}

// The drag text of thousands of rows was refused by the cap meant for settings files (about 4,090
// rows): nothing was queued and nothing said why.
TEST_F (DeviceExplorerDropTest, DragsOfThousandsOfRowsAreAllQueued)
{
    computerTable.setName ("Local Machine");
    makePanel();
    table().setPath ("/a");
    // Both counts lie above the old limit of about 4,090 rows. The recorded copies are cleared for
    // each round, so the size compared below belongs to that round alone.
    for (const int count : { 5000, 20000 })
    {
        api.copies.clear();
        // These files are never created: the text is built from their paths, and the copies are
        // expected although nothing of that name is on the disk.
        juce::Array<juce::File> files;
        for (int i = 0; i < count; ++i)
            files.add (scratch.folder.getChildFile ("take " + juce::String (i) + ".wav"));
        const auto text = FileList::describeComputerFiles (scratch.folder, files);
        ASSERT_TRUE (panel->isInterestedInDragSource (Details (text, &computerTable, {}))) << count;
        panel->itemDropped (Details (text, &computerTable, {}));
        // The drop may return while copies are still being requested, so the message loop has to
        // run until the panel has finished queuing; counting before that could find only part of
        // them. The last name is then compared as well, "take 4999.wav" in the first round, to
        // show that the end of the list was not cut off.
        ASSERT_TRUE (pumpUntil ([&] { return ! panel->isQueuingDrop(); }));
        ASSERT_EQ (api.copies.size(), (size_t) count);
        EXPECT_EQ (api.copies.back().first.name, files.getLast().getFileName());
    }
    EXPECT_TRUE (api.calls.isEmpty());
}

// Splits one drop into two kinds of request: archives go out through the special transfer, and
// everything else, folders included, becomes a copy. Both carry the shown folder "/a" as their
// destination.
TEST_F (DeviceExplorerDropTest, ComputerDropCopiesIntoTheShownFolderAndSendsZipArchives)
{
    computerTable.setName ("Local Machine");
    makePanel();
    table().setPath ("/a");
    const auto text = computerList ({ "kick.wav", "pack.zip", "PACK.ZIP", "Kits/" });
    panel->itemDropped (Details (text, &computerTable, {}));

    // An archive is one whatever the case of its extension.
    ASSERT_EQ (api.specials.size(), 2u);
    EXPECT_EQ (api.specials[0].first.name, "pack.zip");
    EXPECT_EQ (api.specials[1].first.name, "PACK.ZIP");
    EXPECT_EQ (api.specials[0].second.location, device);
    EXPECT_EQ (api.specials[0].second.destinationPath, "/a");
    // An archive is sent with no source root, while the copies below carry the folder the drag
    // came from. Code that handles both kinds must not expect a root in each.
    EXPECT_EQ (api.specials[0].second.sourceRoot, "");

    ASSERT_EQ (api.copies.size(), 2u);
    // Names are collected in the order of the requests, so the comparison after the loop checks
    // the order as well as the content: the file first and then the folder, with the two archives
    // between them left out.
    juce::StringArray names;
    for (const auto& [from, to] : api.copies)
    {
        names.add (from.name);
        EXPECT_TRUE (from.isComputer());
        EXPECT_EQ (to.location, device);
        EXPECT_EQ (to.destinationPath, "/a");
        EXPECT_EQ (to.sourceRoot, scratch.folder.getFullPathName());
    }
    EXPECT_EQ (names, (juce::StringArray { "kick.wav", "Kits" }));

    // A source of another name, or one gone before the drop, does nothing.
    panel->itemDropped (Details (text, &unknownSource, {}));
    // A null component is what the details hold when the source was deleted during the drag, so
    // the panel has to check it before asking for its name. The count of 2 below is that of the
    // first drop, as the copies were not cleared.
    panel->itemDropped (Details (text, nullptr, {}));
    EXPECT_EQ (api.copies.size(), 2u);
}

// Uses a second panel as the drag source, with its own column tree and list number 2, but with the
// device tree, api, cache and selection shared with the first. That is how two device columns
// stand side by side.
TEST_F (DeviceExplorerDropTest, DeviceRowsMoveWithinOneDeviceAndCopyFromAnother)
{
    makePanel();
    table().setPath ("/a");
    juce::ValueTree otherColumn (IDs::COLUMN);
    MachineFileExplorerPanelComponent other (2, otherColumn, devices, api, cache, selection);
    // The source table is put on the sample file system, like the target. With different file
    // systems on one device the drag would be refused and no move could be seen.
    other.setFileSystem (1);
    auto& source = other.getTable();

    struct Case
    {
        int sourceDevice;
        size_t moves, copies;
    };
    // The source table is the same in both rounds; only the device number written into the text
    // differs. Rows of the shown device give 2 moves and no copies, rows of device 7 give no moves
    // and 2 copies, so the text decides and not the component.
    for (const auto& c : { Case { device, 2, 0 }, Case { 7, 0, 2 } })
    {
        api.moves.clear();
        api.copies.clear();
        const auto text = FileList::describeDeviceRows (c.sourceDevice, "/b", { { c.sourceDevice, "/b", "kick.wav", 10, 3, false }, { c.sourceDevice, "/b", "kit", 0, 0, true } });
        EXPECT_TRUE (panel->isInterestedInDragSource (Details (text, &source, {})));
        panel->itemDropped (Details (text, &source, {}));
        ASSERT_EQ (api.moves.size(), c.moves);
        ASSERT_EQ (api.copies.size(), c.copies);
        // The counts were asserted first, so a loop over an empty list can only pass where none
        // was expected. A move keeps the name and the folder flag of its entry and changes only
        // the path, from "/b" to "/a".
        for (const auto& [from, to] : api.moves)
        {
            EXPECT_EQ (from.location, device);
            EXPECT_EQ (from.path, "/b");
            EXPECT_EQ (to.location, device);
            EXPECT_EQ (to.path, "/a");
            EXPECT_EQ (to.name, from.name);
            EXPECT_EQ (to.isDirectory, from.name == "kit");
        }
        for (const auto& [from, to] : api.copies)
        {
            EXPECT_EQ (from.location, 7);
            EXPECT_EQ (from.path, "/b");
            EXPECT_EQ (to.location, device);
            EXPECT_EQ (to.destinationPath, "/a");
            // For rows of another device the source root is the folder they were dragged from, the
            // counterpart of the scratch folder's path in a drop from the computer.
            EXPECT_EQ (to.sourceRoot, "/b");
        }
    }
}

// A drag of 100,000 entries within one device requested a move for each inside the drop, holding
// the window for seconds: the moves are requested in slices, the same moves in the same order.
TEST_F (DeviceExplorerDropTest, AHundredThousandMovesWithinOneDeviceAreQueuedInSlices)
{
    makePanel();
    table().setPath ("/a");
    juce::ValueTree otherColumn (IDs::COLUMN);
    MachineFileExplorerPanelComponent other (2, otherColumn, devices, api, cache, selection);
    other.setFileSystem (1);
    constexpr int count = 100000;
    std::vector<FileList::DeviceRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back ({ device, "/b", "take " + juce::String (i) + ".wav", 10, 0, false });
    const auto text = FileList::describeDeviceRows (device, "/b", rows);

    // Started before the drop so that reading the long text is measured too. The figure is only
    // printed: no expectation depends on it, since it varies with the machine.
    ferrin::testing::MessageThreadStallMeter stalls;
    panel->itemDropped (Details (text, &other.getTable(), {}));
    // No message has been dispatched since the drop returned, so the size is what the drop itself
    // requested. Having all 100,000 here would mean that the slicing is gone.
    EXPECT_LT (api.moves.size(), (size_t) count) << "every move was requested inside the drop";
    ASSERT_TRUE (pumpUntil ([&] { return ! panel->isQueuingDrop(); }, 600000));
    std::cout << "longest message-thread stall (the drag text's parse included): " << stalls.longestStallMs() << " ms\n";

    ASSERT_EQ (api.moves.size(), (size_t) count);
    // Compares every 997th request, from 0 to 99700, which makes 101 samples spread over the list.
    // A swapped or skipped slice would shift the names at the sampled positions; the total was
    // asserted just before.
    for (size_t i = 0; i < (size_t) count; i += 997)
    {
        EXPECT_EQ (api.moves[i].first.name, rows[i].name);
        EXPECT_EQ (api.moves[i].first.path, "/b");
        EXPECT_EQ (api.moves[i].second.path, "/a");
    }
}

// A drop of 100,000 files from the operating system requested a copy for each inside the drop: the
// copies are requested in slices, the same copies in the same order.
TEST_F (DeviceExplorerDropTest, AHundredThousandOperatingSystemFilesAreQueuedInSlices)
{
    makePanel();
    table().setPath ("/a");
    constexpr int count = 100000;
    juce::StringArray files;
    files.ensureStorageAllocated (count);
    for (int i = 0; i < count; ++i)
        files.add (scratch.folder.getChildFile ("take " + juce::String (i) + ".wav").getFullPathName());
    // The panel decides about a file drag when it enters and keeps that answer for the drop, so
    // one acceptable file is enough to open the way for the 100,000. The file used here is not in
    // the dropped list, and the copies below must come from the list alone.
    panel->fileDragEnter ({ makeFile ("first.wav").getFullPathName() }, 0, 0);

    panel->filesDropped (files, 0, 0);
    EXPECT_LT (api.copies.size(), (size_t) count) << "every copy was requested inside the drop";
    ASSERT_TRUE (pumpUntil ([&] { return ! panel->isQueuingDrop(); }, 600000));

    ASSERT_EQ (api.copies.size(), (size_t) count);
    for (size_t i = 0; i < (size_t) count; i += 997)
    {
        EXPECT_EQ (api.copies[i].first.name, "take " + juce::String ((int) i) + ".wav");
        EXPECT_EQ (api.copies[i].second.destinationPath, "/a");
    }
}

// Covers moves that would change nothing, or would put a folder into itself. Each case asks the
// panel and then drops all the same, because the drop has to apply the rule on its own and not
// rely on an earlier question having been asked.
TEST_F (DeviceExplorerDropTest, MovesThatCannotEndWellAreRefused)
{
    makePanel();
    juce::ValueTree otherColumn (IDs::COLUMN);
    addDevice (device + 1, { IDs::fsReadDir, IDs::fsRawReadDir });
    // Gives the first device a raw file system next to its sample one, for the last part of this
    // test, where the source table shows the raw side.
    devices.getChild (0).setProperty (IDs::fsRawReadDir, true, nullptr);
    MachineFileExplorerPanelComponent other (2, otherColumn, devices, api, cache, selection);
    other.setFileSystem (1);

    struct Case
    {
        const char* shown;
        const char* location;
        const char* name;
        bool isDirectory;
        bool moved;
    };
    // The target is compared by whole path parts. "/a/kit/sub" lies below "/a/kit" and is refused,
    // while "/a/kit2" only begins with the same letters and is allowed; a plain comparison of the
    // text's beginning would refuse it wrongly. In the last case a folder of the same name but
    // another parent may move into "/a/kit".
    const Case cases[] = {
        { "/a", "/a", "kick.wav", false, false },   // already in the shown folder
        { "/a", "/a/", "kick.wav", false, false },  // the same, with the folder's slash
        { "/a/kit", "/a", "kit", true, false },     // into itself
        { "/a/kit/sub", "/a", "kit", true, false }, // below itself
        { "/a/kit2", "/a", "kit", true, true },     // a sibling whose name starts alike
        { "/", "/a", "kit", true, true },
        { "/a/kit", "/b", "kit", true, true },
    };
    for (const auto& c : cases)
    {
        api.moves.clear();
        table().setPath (c.shown);
        const auto text = FileList::describeDeviceRows (device, c.location, { { device, c.location, c.name, 0, 0, c.isDirectory } });
        EXPECT_EQ (panel->isInterestedInDragSource (Details (text, &other.getTable(), {})), c.moved) << c.shown << " " << c.location;
        panel->itemDropped (Details (text, &other.getTable(), {}));
        EXPECT_EQ (api.moves.size(), c.moved ? 1u : 0u) << c.shown << " " << c.location;
    }

    // Between the sample and the raw file system of one device nothing moves.
    table().setPath ("/a");
    // The text names the device, the folder and the rows, but no file system. Which one the rows
    // belong to has to come from the source table, so switching that table is all it takes to turn
    // an allowed move into a refused one.
    other.setFileSystem (2);
    const auto text = FileList::describeDeviceRows (device, "/b", { { device, "/b", "lead.pt-pst", 10, 0, false } });
    // The last case above left one move in the list, which would make the final expectation fail.
    api.moves.clear();
    EXPECT_FALSE (panel->isInterestedInDragSource (Details (text, &other.getTable(), {})));
    panel->itemDropped (Details (text, &other.getTable(), {}));
    EXPECT_TRUE (api.moves.empty());
}

// The rows come from device 7 and the target is "Osprey", so the headline speaks of a copy. The
// count decides between "item" and "items", and the folder stands on a line of its own.
TEST_F (DeviceExplorerDropTest, DragHeadlinesCountTheEntries)
{
    makePanel();
    table().setPath ("/a");
    juce::ValueTree otherColumn (IDs::COLUMN);
    MachineFileExplorerPanelComponent other (2, otherColumn, devices, api, cache, selection);
    for (const auto& [count, expected] : { std::pair { 2, "Copy 2 items to \n/a\n on Osprey" }, std::pair { 1, "Copy 1 item to \n/a\n on Osprey" } })
    {
        std::vector<FileList::DeviceRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back ({ 7, "/b", "f" + juce::String (i), 1, 0, false });
        panel->itemDragEnter (Details (FileList::describeDeviceRows (7, "/b", rows), &other.getTable(), {}));
        EXPECT_TRUE (panel->getDropOverlay().isVisible());
        EXPECT_EQ (panel->getDropOverlay().headline, expected);
        // The exit is sent with empty details and no source, so hiding the overlay must not depend
        // on what was dragged.
        panel->itemDragExit (Details ({}, nullptr, {}));
        EXPECT_FALSE (panel->getDropOverlay().isVisible());
    }

    // Without a name the device is "your device".
    devices.getChild (0).removeProperty (IDs::name, nullptr);
    panel->fileDragEnter ({ "/x/a.wav" }, 0, 0);
    EXPECT_EQ (panel->getDropOverlay().headline, "Copy 1 item to \n/a\n on your device");
}

// The order of the paths matters here: they are read from the front until one settles the answer,
// and the rest are not looked at. The folders are created on disk, since a path alone does not
// tell a folder from a file.
TEST_F (DeviceExplorerDropTest, OperatingSystemFilesAreAcceptedByTheirFirstDecidingPath)
{
    const auto kicks = makeFile ("Kicks/").getFullPathName();
    const auto dotted = makeFile ("Kicks.old/").getFullPathName();
    const auto syx = makeFile ("x.syx").getFullPathName();
    const auto wav = makeFile ("x.wav").getFullPathName();
    const auto preset = makeFile ("x.pt-pst").getFullPathName();

    struct Case
    {
        std::initializer_list<juce::Identifier> methods;
        juce::StringArray files;
        bool accepted;
    };
    // With a sample writer { kicks, syx } is accepted because the folder comes first, and { syx,
    // kicks } is refused because the SysEx file does. "Kicks.old" does not settle the drag in its
    // favour although it is a folder, so the SysEx file behind it still refuses. "/x/X.SYX" is not
    // on the disk at all: its ending is enough, in either case.
    const Case cases[] = {
        { { IDs::fsWriteFile }, { kicks, syx }, true },
        { { IDs::fsWriteFile }, { syx, kicks }, false },
        { { IDs::fsWriteFile }, { wav }, true },
        { {}, { wav }, false },
        { { IDs::fsWriteFile }, { dotted, syx }, false },
        { { IDs::fsRawWriteFile }, { preset }, true },
        { { IDs::fsRawWriteFile }, { wav }, false },
        { { IDs::fsWriteFile }, { preset }, false },
        { { IDs::fsWriteFile }, { "/x/X.SYX" }, false },
    };
    for (const auto& c : cases)
    {
        devices.removeAllChildren (nullptr);
        // A ValueTree is a handle to shared data, so the write methods set on this copy reach the
        // device that the panel watches.
        auto node = addDevice (device, { IDs::fsReadDir });
        for (const auto& method : c.methods)
            node.setProperty (method, true, nullptr);
        if (panel == nullptr)
            makePanel();
        EXPECT_EQ (panel->isFileDragAcceptable (c.files), c.accepted) << c.files.joinIntoString (",");

        // A refused drag over a device shows the "not supported" look; an accepted one the headline.
        panel->fileDragEnter (c.files, 0, 0);
        EXPECT_TRUE (panel->getDropOverlay().isVisible());
        EXPECT_EQ (panel->getDropOverlay().supported, c.accepted);
        panel->fileDragExit (c.files);
        EXPECT_FALSE (panel->getDropOverlay().isVisible());
    }

    // No device at all: refused, and no overlay.
    devices.removeAllChildren (nullptr);
    EXPECT_FALSE (panel->isFileDragAcceptable ({ kicks }));
    panel->fileDragEnter ({ kicks }, 0, 0);
    EXPECT_FALSE (panel->getDropOverlay().isVisible());
    panel->filesDropped ({ kicks }, 0, 0);
    EXPECT_TRUE (api.copies.empty());
}

TEST_F (DeviceExplorerDropTest, DroppedOperatingSystemFilesAreCopiedOrSentByTheirEnding)
{
    makePanel();
    table().setPath ("/a");
    // The last entry is not an absolute path. It appears neither among the copies nor among the
    // sent files below, so the panel has to drop such an entry without giving up the others.
    const juce::StringArray files { makeFile ("x.wav").getFullPathName(), makeFile ("p.zip").getFullPathName(),
                                    makeFile ("Q.ZIP").getFullPathName(), makeFile ("os.syx").getFullPathName(), "relative.wav" };
    // The .syx file would refuse the drag: decide with the others, then drop them all.
    panel->fileDragEnter ({ files[0] }, 0, 0);
    panel->filesDropped (files, 0, 0);
    EXPECT_FALSE (panel->getDropOverlay().isVisible());

    juce::StringArray copied, sent;
    for (const auto& [from, to] : api.copies)
    {
        copied.add (from.name);
        EXPECT_EQ (to.location, device);
        EXPECT_EQ (to.destinationPath, "/a");
        // Files from the operating system carry no source root, unlike rows of the computer table,
        // which carry the folder they were listed in.
        EXPECT_EQ (to.sourceRoot, "");
    }
    for (const auto& [from, to] : api.specials)
        sent.add (from.name);
    // An ending is the same whatever its case.
    EXPECT_EQ (copied, (juce::StringArray { "x.wav" }));
    EXPECT_EQ (sent, (juce::StringArray { "p.zip", "Q.ZIP", "os.syx" }));

    // A refused drag drops nothing.
    api.copies.clear();
    // files[3] is the SysEx file, so the drag is refused on entering. The sample dropped
    // afterwards would be fine by itself, yet nothing is copied: the answer given on entering
    // holds for the drop.
    panel->fileDragEnter ({ files[3] }, 0, 0);
    panel->filesDropped ({ files[0] }, 0, 0);
    EXPECT_TRUE (api.copies.empty());
}

// A file drop the panel refuses says so once, in the queue, with how many files were dropped and
// why none was taken: one SysEx file among 5,000 used to void the drop without a word.
TEST_F (DeviceExplorerDropTest, ARefusedFileDropSaysOnceWhy)
{
    // 4,999 samples and one SysEx file at the very end make the 5,000 of the message. A sample
    // does not settle the drag the way a folder does, so the last path is still reached and
    // refuses them all.
    juce::StringArray manyWithASyx;
    for (int i = 0; i < 4999; ++i)
        manyWithASyx.add ("/x/take " + juce::String (i) + ".wav");
    manyWithASyx.add ("/x/os.syx");
    struct Case
    {
        const char* what;
        std::initializer_list<juce::Identifier> methods;
        bool connected;
        juce::StringArray files;
        // Only the beginning of the message is compared. The text for the sample writer stops at
        // the opening bracket, because the list of audio kinds that follows is not part of this
        // test.
        juce::String message;
    };
    const Case cases[] = {
        { "a SysEx file among 5,000", { IDs::fsWriteFile }, true, manyWithASyx, "None of the 5000 dropped file(s) was taken: \"os.syx\" is a SysEx file, which a device folder does not take" },
        { "no preset for a preset writer", { IDs::fsRawWriteFile }, true, { "/x/a.wav", "/x/b.wav" }, "None of the 2 dropped file(s) was taken: none is a preset file (.pt-pst, .ptpst), which is what this folder takes" },
        { "no audio for a sample writer", { IDs::fsWriteFile }, true, { "/x/notes.txt" }, "None of the 1 dropped file(s) was taken: none is an audio file of a kind the device takes (" },
        { "a device not connected", { IDs::fsWriteFile }, false, { "/x/a.wav" }, "None of the 1 dropped file(s) was taken: the device is not connected" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        devices.removeAllChildren (nullptr);
        auto node = addDevice (device, { IDs::fsReadDir });
        for (const auto& method : c.methods)
            node.setProperty (method, true, nullptr);
        node.setProperty (IDs::connected, c.connected, nullptr);
        if (panel == nullptr)
            makePanel();
        // Cleared after the device was replaced and before the drag starts, so that the single
        // message asserted below can only come from this drop.
        api.calls.clear();
        panel->fileDragEnter (c.files, 0, 0);
        panel->filesDropped (c.files, 0, 0);
        ASSERT_EQ (api.calls.size(), 1) << api.calls.joinIntoString ("\n");
        EXPECT_TRUE (api.calls[0].startsWith ("listFailed " + c.message)) << api.calls[0];
        EXPECT_TRUE (api.copies.empty());
        EXPECT_TRUE (api.specials.empty());
    }
}

// Finishes jobs by hand and counts in the log what kind of refresh each one caused: a forced one
// for short listings, a capped one for long listings, none where the listing cannot have changed.
TEST_F (DeviceExplorerDropTest, FinishedJobsRefreshTheShownFolderByItsSize)
{
    ferrin::testing::ScopedLogCapture log;
    makePanel (60000);
    table().setPath ("/a");
    // The set-up's own capped updates: the first tick delivers them, the second finds none and idles.
    panel->timerCallback();
    panel->timerCallback();
    // The rows are named f0.wav, f1.wav and so on. With 3 rows "f1.wav" is therefore an entry
    // already shown, while "new.wav" is not there at any size.
    const auto rowsOf = [] (int n) {
        std::vector<FileListingEntry> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back ({ "f" + juce::String (i) + ".wav", "/a", device, 1, 0, false });
        return rows;
    };
    // No job runs: the task is given its final state first and its listeners are called
    // afterwards, since they read status and progress from the task. A failed one stops at half
    // its progress.
    const auto finish = [&] (Locurl from, Locurl to, int status) {
        auto task = api.add (FerrinTaskType::copy, from, to);
        task->status = status;
        task->progress = status == FerrinTaskStatus::done ? 1.0f : 0.5f;
        task->listeners.call (&FerrinTask::Listener::finished, task);
    };
    const auto upload = [&] (const char* name) { return Locurl (device, "/a", name, false, 1); };
    const Locurl computerFile (LocurlLocation::computer, "/tmp", "x.wav", false, 1);

    struct Case
    {
        int rows;
        Locurl from, to;
        int status;
        int forced, capped;
    };
    // At 100 rows a new entry still forces a refresh, at 101 it is capped. A finished copy onto a
    // known name changes no row, and "/ab" is not inside "/a" though the text begins alike. A file
    // in "/a/kit" counts because "kit" itself is not listed yet. After a failure the folder is
    // read again even for a known name, whether it was source or target.
    const Case cases[] = {
        { 100, computerFile, upload ("new.wav"), FerrinTaskStatus::done, 1, 0 },
        { 3, computerFile, upload ("f1.wav"), FerrinTaskStatus::done, 0, 0 },                            // an existing name
        { 3, computerFile, Locurl (device, "/ab", "n.wav", false, 1), FerrinTaskStatus::done, 0, 0 },    // another folder
        { 3, computerFile, Locurl (device, "/a/kit", "n.wav", false, 1), FerrinTaskStatus::done, 1, 0 }, // a new folder kit
        { 3, Locurl (device, "/a", "f1.wav", false, 1), computerFile, FerrinTaskStatus::failed, 1, 0 },  // failed, either way
        { 3, computerFile, upload ("f1.wav"), FerrinTaskStatus::failed, 1, 0 },
        { 101, computerFile, upload ("new.wav"), FerrinTaskStatus::done, 0, 1 },
    };
    for (const auto& c : cases)
    {
        log.sink().clear();
        table().setListing (rowsOf (c.rows));
        finish (c.from, c.to, c.status);
        EXPECT_EQ (log.sink().count ("Forced refresh"), c.forced) << c.rows << " " << c.to.getFullPath();
        EXPECT_EQ (log.sink().count ("Capped refresh"), c.capped) << c.rows << " " << c.to.getFullPath();
    }

    // A second job within the interval only marks an update pending.
    EXPECT_FALSE (panel->isRequestPending());
    finish (computerFile, upload ("other.wav"), FerrinTaskStatus::done);
    EXPECT_TRUE (panel->isRequestPending());
    // The log was not cleared after the last case, which left one message, so 2 means that this
    // job was logged too, although it only marked the update as pending.
    EXPECT_EQ (log.sink().count ("Capped refresh"), 2);
}

TEST_F (DeviceExplorerDropTest, PanelAndTableLeaveEveryListenerListTheyJoined)
{
    makePanel();
    // The task is added while the panel exists, and both the panel and its table join its
    // listeners, as they have joined those of the api. The lists hold plain pointers: whoever
    // stays in one after its destruction would be called through a dangling pointer when the job
    // finishes.
    auto task = api.add (FerrinTaskType::copy, Locurl (device, "/a", "x", false, 1), Locurl (LocurlLocation::computer, "/tmp", "x", false, 1));
    EXPECT_EQ (task->listeners.size(), 2);
    EXPECT_EQ (api.listenerCount(), 2);
    panel.reset();
    EXPECT_EQ (task->listeners.size(), 0);
    EXPECT_EQ (api.listenerCount(), 0);
}
} // namespace
