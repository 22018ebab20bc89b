/*
 * Runs the job that moves files and folders within one device and checks its requests one by one
 * against a simulator. A folder move lists the source tree, creates the target folders, renames
 * the files and then deletes the emptied source folders, checking again just before a deletion
 * that a folder which held something is empty. Since a refused listing looks like an empty folder,
 * an empty answer is tested with a marker folder. The tests share one example tree and its full
 * request list; many of them break the run at a chosen request and check that no file is lost.
 * Tree, faults and observers have to be set before the run.
 */
#include <gtest/gtest.h>

#include "device_api/device_charset.h"
#include "device_job_fixture.h"
#include "jobs/device_folder_walk.h"
#include "jobs/machine_internal_move_ferrin_job.h"
#include "testing/command_ids.h"
#include "testing/log_capture.h"

using ferrin::testing::DeviceJobFixture;
using ferrin::testing::Fault;
using ferrin::testing::onDevice;
using ferrin::testing::SimulatorConfig;
using ferrin::testing::withoutCommands;
using Lines = std::vector<std::string>;

namespace
{
constexpr uint8_t sampleReadDir = 0x10, rawReadDir = 0x14, sampleCreateDir = 0x11, sampleRename = 0x21;
using ferrin::testing::sampleDeleteDirCommand;

std::shared_ptr<FerrinTask> moveTask (const Locurl& source, const Locurl& destination)
{
    return DeviceJobFixture::makeTask (FerrinTaskType::move, source, destination);
}

// The tree of the example: /a holding the folders /a/b (holding /a/b/c) and /a/d, a file in each
// folder, moved to /z/a2.
void putExampleTree (ferrin::testing::DeviceSimulator& sim)
{
    // The contents 1 to 4 follow the order of exampleFiles, and nothingLost works out each file's
    // content from its position there. A failed assertion here leaves only this helper, not the
    // test that called it.
    ASSERT_TRUE (sim.putSampleFile ("/a/top.wav", { 1 }));
    ASSERT_TRUE (sim.putSampleFile ("/a/b/f1.wav", { 2 }));
    ASSERT_TRUE (sim.putSampleFile ("/a/b/c/f2.wav", { 3 }));
    ASSERT_TRUE (sim.putSampleFile ("/a/d/f3.wav", { 4 }));
    ASSERT_TRUE (sim.addSampleFolder ("/z"));
}

// The order matters: the file at index i holds the byte i + 1. Each path starts with "/a", so
// substr (2) leaves the part that is put behind "/z/a2".
const std::vector<std::string> exampleFiles { "/a/top.wav", "/a/b/f1.wav", "/a/b/c/f2.wav", "/a/d/f3.wav" };

std::shared_ptr<FerrinTask> exampleMove()
{
    return moveTask (onDevice ("/", "a", true), onDevice ("/z", "a2", true));
}

// True only if each of the four files is still at its old path. It does not look at their content.
bool allAtTheSource (const ferrin::testing::DeviceSimulator& sim)
{
    for (const auto& path : exampleFiles)
        if (! sim.sampleFile (path).has_value())
            return false;
    return true;
}

// The 33 requests of an undisturbed move. Other tests take the first 7, 11, 14 or 18 of them, or
// count how often a command occurs up to some entry, so a change in this list or in the example
// tree shifts those numbers as well. After the renames each source folder costs five requests: a
// listing, the marker, a second listing, the marker's removal and the folder's deletion.
const Lines exampleRequests {
    "FileInfo /a",
    "ReadDir /a",
    "ReadDir /a/b",
    "ReadDir /a/b/c",
    "ReadDir /a/d",
    "CreateDir /z/a2",
    "CreateDir /z/a2/b",
    "CreateDir /z/a2/b/c",
    "CreateDir /z/a2/d",
    "Rename /a/b/c/f2.wav -> /z/a2/b/c/f2.wav",
    "Rename /a/b/f1.wav -> /z/a2/b/f1.wav",
    "Rename /a/d/f3.wav -> /z/a2/d/f3.wav",
    "Rename /a/top.wav -> /z/a2/top.wav",
    "ReadDir /a/d",
    "CreateDir /a/d/.ferrin-listing-check",
    "ReadDir /a/d",
    "DeleteDir /a/d/.ferrin-listing-check",
    "DeleteDir /a/d",
    "ReadDir /a/b/c",
    "CreateDir /a/b/c/.ferrin-listing-check",
    "ReadDir /a/b/c",
    "DeleteDir /a/b/c/.ferrin-listing-check",
    "DeleteDir /a/b/c",
    "ReadDir /a/b",
    "CreateDir /a/b/.ferrin-listing-check",
    "ReadDir /a/b",
    "DeleteDir /a/b/.ferrin-listing-check",
    "DeleteDir /a/b",
    "ReadDir /a",
    "CreateDir /a/.ferrin-listing-check",
    "ReadDir /a",
    "DeleteDir /a/.ferrin-listing-check",
    "DeleteDir /a",
};
} // namespace

TEST (MachineInternalMoveJob, FolderTreeIsCreatedRenamedAndDeletedInOrder)
{
    DeviceJobFixture f;
    putExampleTree (f.sim);
    const auto task = exampleMove();

    ASSERT_TRUE (f.run (task));

    // Target folders parent first, every file renamed, source folders children first; each source
    // folder is listed once more right before its deletion.
    EXPECT_EQ (f.lines(), exampleRequests);
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (task->getMessage(), "");
    EXPECT_EQ (task->progress, 1.0f);
    EXPECT_FALSE (f.sim.isSampleFolder ("/a"));
    // For "/a/b/f1.wav", substr (2) gives "/b/f1.wav", so the file is looked for at
    // "/z/a2/b/f1.wav".
    for (const auto& path : exampleFiles)
        EXPECT_TRUE (f.sim.sampleFile ("/z/a2" + path.substr (2)).has_value()) << path;
}

// Covers the moves the example tree leaves out: a single file, a folder without content, and a
// source given as a path with no name.
TEST (MachineInternalMoveJob, SmallMoves)
{
    struct Case
    {
        const char* name;
        std::function<void (ferrin::testing::DeviceSimulator&)> content;
        Locurl source, destination;
        Lines expected;
    };
    // A file is renamed without any listing. The empty folder is tested with the marker while the
    // tree is listed, and is then deleted without a second check. In the last row just the first
    // request carries the trailing slash; the job drops it for all the paths it builds later.
    const Case cases[] = {
        { "one file", [] (auto& sim) { sim.putSampleFile ("/s/k.wav", { 1 }); }, onDevice ("/s", "k.wav", false, 1), onDevice ("/t", "k.wav"), { "FileInfo /s/k.wav", "Rename /s/k.wav -> /t/k.wav" } },
        { "empty folder", [] (auto& sim) { sim.addSampleFolder ("/e"); }, onDevice ("/", "e", true), onDevice ("/z", "e", true), { "FileInfo /e", "ReadDir /e", "CreateDir /e/.ferrin-listing-check", "ReadDir /e", "DeleteDir /e/.ferrin-listing-check", "CreateDir /z/e", "DeleteDir /e" } },
        { "folder given with a trailing slash", [] (auto& sim) { sim.putSampleFile ("/e/x.wav", { 1 }); }, onDevice ("/e/", "", true), onDevice ("/z/e", "", true), { "FileInfo /e/", "ReadDir /e", "CreateDir /z/e", "Rename /e/x.wav -> /z/e/x.wav", "ReadDir /e", "CreateDir /e/.ferrin-listing-check", "ReadDir /e", "DeleteDir /e/.ferrin-listing-check", "DeleteDir /e" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeviceJobFixture f;
        c.content (f.sim);
        // The target's parent folders exist in every case, so a failure cannot come from a missing
        // place.
        ASSERT_TRUE (f.sim.addSampleFolder ("/t"));
        ASSERT_TRUE (f.sim.addSampleFolder ("/z"));
        f.sim.clearRequestLog();
        const auto task = moveTask (c.source, c.destination);

        ASSERT_TRUE (f.run (task));

        EXPECT_EQ (f.lines(), c.expected);
        EXPECT_EQ (task->status, FerrinTaskStatus::done);
    }
}

// Breaks the move once in each stage that changes something and checks that the job stops there,
// apart from one listing it may send to explain the failure.
TEST (MachineInternalMoveJob, AFailureAtEachStageIsReportedAndNothingIsRolledBack)
{
    struct Case
    {
        const char* name;
        uint8_t command;
        // Which request with this command is refused, counted over the whole run and not within a
        // stage.
        int occurrence;
        size_t requestsSent; // of exampleRequests, the failed one included
        Lines thenAsked;     // after the failed request
        juce::String message;
    };
    // The numbers fit exampleRequests: the second CreateDir is its 7th request, the second Rename
    // its 11th, and the second DeleteDir its 18th.
    const Case cases[] = {
        // A refused folder may be there already: the folder above is listed to see.
        { "second folder creation", sampleCreateDir, 2, 7, { "ReadDir /z/a2" }, "Could not create the folder \"/z/a2/b\": Device failed with operation" },
        { "second rename", sampleRename, 2, 11, {}, "Could not move \"/a/b/f1.wav\" to \"/z/a2/b/f1.wav\": Device failed with operation" },
        { "first source folder deletion", sampleDeleteDirCommand, 2, 18, {}, "Could not delete the folder \"/a/d\": Device failed with operation" }, // the first one removes the marker
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeviceJobFixture f;
        putExampleTree (f.sim);
        f.sim.clearRequestLog();
        f.sim.addFault (c.command, Fault::refusal(), c.occurrence);
        const auto task = exampleMove();

        ASSERT_TRUE (f.run (task));

        // The requests up to and including the refused one, followed by what the job asks because
        // of it.
        auto expected = Lines (exampleRequests.begin(), exampleRequests.begin() + static_cast<std::ptrdiff_t> (c.requestsSent));
        expected.insert (expected.end(), c.thenAsked.begin(), c.thenAsked.end());
        EXPECT_EQ (f.lines(), expected);
        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), c.message);
        // What was done stays done: the target folder, and the files renamed before the failure.
        EXPECT_TRUE (f.sim.isSampleFolder ("/z/a2"));
        // Holds in all three cases: /a/d is the first source folder to be deleted, and in the last
        // case that deletion is the one refused.
        EXPECT_TRUE (f.sim.isSampleFolder ("/a/d"));
        // f2.wav is the first file to be renamed, so it has arrived unless the move already
        // stopped at creating folders.
        EXPECT_EQ (f.sim.sampleFile ("/z/a2/b/c/f2.wav").has_value(), c.command != sampleCreateDir);
        // f1.wav is the second file to be renamed. It is still at the source when a creation
        // failed, or when its own rename did, and has left by the time folders are deleted.
        EXPECT_EQ (f.sim.sampleFile ("/a/b/f1.wav").has_value(), c.command != sampleDeleteDirCommand);
    }
}

TEST (MachineInternalMoveJob, CancelDuringTheListingStartsNoWork)
{
    DeviceJobFixture f;
    putExampleTree (f.sim);
    f.sim.clearRequestLog();
    const auto task = exampleMove();
    std::atomic<int> listings { 0 };
    f.sim.setRequestObserver ([&] (uint8_t id, const std::vector<uint8_t>&) {
        // The second listing is that of /a/b, so the cancel falls in the middle of the walk, with
        // /a/b/c and /a/d not yet seen.
        if (id == sampleReadDir && ++listings == 2)
            task->stop = true;
    });

    ASSERT_TRUE (f.run (task));

    // The listing in progress is still answered, but no further one follows and the creating stage
    // is never reached.
    EXPECT_EQ (f.lines(), (Lines { "FileInfo /a", "ReadDir /a", "ReadDir /a/b" }));
    EXPECT_EQ (task->getStatusText(), "Cancelled");
    EXPECT_TRUE (allAtTheSource (f.sim));
    EXPECT_FALSE (f.sim.isSampleFolder ("/z/a2"));
}

TEST (MachineInternalMoveJob, NamesOutsideAsciiTravelInTheDeviceCharacterSet)
{
    DeviceJobFixture f;
    // Written as UTF-8 bytes, so the test does not depend on how a compiler reads the source file.
    // A hex escape takes in every hex digit that follows it, which matters when these names are
    // changed: the "n" here ends the escape, while a letter from a to f would become part of it.
    const juce::String folder (juce::CharPointer_UTF8 ("/\xc3\x9cn\xc3\xaf"));         // "/Ünï"
    const juce::String file (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac.wav")); // "Café €.wav"
    const auto device = [] (const juce::String& text) { return toDeviceCharset (text); };
    // A slash and three letters make four bytes in the device's character set, while the UTF-8
    // form has six. The check makes sure that the conversion really took place before the rest
    // relies on it.
    ASSERT_EQ (device (folder).size(), 4u); // one byte per character
    // The simulator stores names as the device would, so files are put and looked up under
    // converted paths, while the task gets the unconverted text.
    ASSERT_TRUE (f.sim.putSampleFile (device (folder + "/" + file), { 1 }));
    ASSERT_TRUE (f.sim.putSampleFile (device (folder + "/Sub/" + file), { 2 }));
    ASSERT_TRUE (f.sim.addSampleFolder ("/z"));
    f.sim.clearRequestLog();
    // The leading slash is cut off because the folder's place is given apart from its name.
    const auto task = moveTask (onDevice ("/", folder.substring (1), true), onDevice ("/z", folder.substring (1), true));

    ASSERT_TRUE (f.run (task));

    const auto target = "/z" + folder;
    // Appended after the conversion. The marker's name is plain ASCII and is expected on the
    // device unchanged.
    const std::string marker = "/.ferrin-listing-check";
    EXPECT_EQ (f.lines(),
               (Lines { "FileInfo " + device (folder),
                        "ReadDir " + device (folder),
                        "ReadDir " + device (folder + "/Sub"),
                        "CreateDir " + device (target),
                        "CreateDir " + device (target + "/Sub"),
                        "Rename " + device (folder + "/Sub/" + file) + " -> " + device (target + "/Sub/" + file),
                        "Rename " + device (folder + "/" + file) + " -> " + device (target + "/" + file),
                        "ReadDir " + device (folder + "/Sub"),
                        "CreateDir " + device (folder + "/Sub") + marker,
                        "ReadDir " + device (folder + "/Sub"),
                        "DeleteDir " + device (folder + "/Sub") + marker,
                        "DeleteDir " + device (folder + "/Sub"),
                        "ReadDir " + device (folder),
                        "CreateDir " + device (folder) + marker,
                        "ReadDir " + device (folder),
                        "DeleteDir " + device (folder) + marker,
                        "DeleteDir " + device (folder) }));
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_TRUE (f.sim.sampleFile (device (target + "/Sub/" + file)).has_value());
}

// With the sample commands taken away, the job sends the same steps as raw requests. The marker
// check goes through the raw file system as well.
TEST (MachineInternalMoveJob, RawFileSystemWhereTheSampleOneIsNotOffered)
{
    DeviceJobFixture f (withoutCommands ({ 0x22, sampleReadDir, sampleCreateDir, sampleRename, sampleDeleteDirCommand }));
    ASSERT_TRUE (f.sim.putRawFile ("/r/x.bin", { 1 }));
    ASSERT_TRUE (f.sim.addRawFolder ("/z"));
    f.sim.clearRequestLog();
    const auto task = moveTask (onDevice ("/", "r", true), onDevice ("/z", "r", true));

    ASSERT_TRUE (f.run (task));

    // The order is that of a sample move: list, create, rename, check for emptiness, delete.
    EXPECT_EQ (f.lines(), (Lines { "RawFileInfo /r", "RawReadDir /r", "RawCreateDir /z/r", "RawRename /r/x.bin -> /z/r/x.bin", "RawReadDir /r", "RawCreateDir /r/.ferrin-listing-check", "RawReadDir /r", "RawDeleteDir /r/.ferrin-listing-check", "RawDeleteDir /r" }));
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_TRUE (f.sim.rawFile ("/z/r/x.bin").has_value());
}

// On a device that deletes folders with their content, a move that could not see the whole tree
// must not delete anything.
TEST (MachineInternalMoveJob, AnIncompleteListingLeavesEveryFileWhereItWas)
{
    // One way in which the tree cannot be seen completely, with the text and the exact requests
    // expected for it.
    struct Case
    {
        const char* name;
        SimulatorConfig config;
        std::function<void (ferrin::testing::DeviceSimulator&)> fault;
        juce::String message;
        Lines requests;
    };
    // The third listing is that of /a/b/c, so in the first row two folders were already read when
    // the device goes silent. In the second row both the plain listing and the one with the marker
    // are refused. In the last row the job stops after asking about the source, as it has no way
    // to list it.
    const Case cases[] = {
        { "a sub-folder's listing goes unanswered", {}, [] (auto& sim) { sim.addFault (sampleReadDir, Fault::noAnswer(), 3); }, "Could not list \"/a/b/c\", nothing was moved: Connection failed", { "FileInfo /a", "ReadDir /a", "ReadDir /a/b", "ReadDir /a/b/c" } },
        { "the source's listing is refused twice (it reads as empty)", {}, [] (auto& sim) { sim.addFault (sampleReadDir, Fault::refusal(), 1, 2); }, "Could not list \"/a\", nothing was moved: the device refused to list it", { "FileInfo /a", "ReadDir /a", "CreateDir /a/.ferrin-listing-check", "ReadDir /a", "DeleteDir /a/.ferrin-listing-check" } },
        { "the device lists no folders", withoutCommands ({ sampleReadDir, rawReadDir }), [] (auto&) {}, "Listing folders is not supported on the device, nothing was moved", { "FileInfo /a" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The table is const, so the row's settings are copied before the deletion behaviour is
        // set for all rows.
        auto config = c.config;
        config.deletesFoldersWithContent = true;
        // Uses the fixture's setting for calls that get no answer, which the first row needs.
        DeviceJobFixture f (config, ferrin::testing::unansweredCallGivesUp);
        putExampleTree (f.sim);
        f.sim.clearRequestLog();
        // Added after the tree is in place, so the fault meets the job's own listings.
        c.fault (f.sim);
        const auto task = exampleMove();

        ASSERT_TRUE (f.run (task));

        EXPECT_EQ (f.lines(), c.requests);
        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), c.message);
        EXPECT_TRUE (allAtTheSource (f.sim));
        // The destination folder is made only after the whole source was listed, so a failed
        // listing leaves no trace there.
        EXPECT_FALSE (f.sim.isSampleFolder ("/z/a2"));
    }
}

// A device that refuses a listing answers it with no entries, as it lists an empty folder. On a
// device that deletes folders with their content, a refusal that passed for an empty folder lost
// every file of it; however often the device refuses, the files stay where they are.
TEST (MachineInternalMoveJob, ARefusedListingIsNotAnEmptyFolder)
{
    struct Case
    {
        const char* folder;
        int firstRefused; // the folder's listing among the move's listings
        // How many listings in a row are refused, starting with firstRefused. One leaves the
        // second listing, the one with the marker, to be answered; from two on both are refused.
        int refusals;
    };
    // The walk lists /a, /a/b and /a/b/c in this order, so the folder's first listing is number 1
    // or number 3. Three and ten refusals have to end just like two, since the job gives up after
    // the second.
    const Case cases[] = {
        { "/a", 1, 1 },
        { "/a", 1, 2 },
        { "/a", 1, 3 },
        { "/a", 1, 10 },
        { "/a/b/c", 3, 1 },
        { "/a/b/c", 3, 2 },
        { "/a/b/c", 3, 3 },
        { "/a/b/c", 3, 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.folder) + " refused " + std::to_string (c.refusals) + " times");
        SimulatorConfig config;
        config.deletesFoldersWithContent = true;
        DeviceJobFixture f (config);
        putExampleTree (f.sim);
        f.sim.clearRequestLog();
        f.sim.addFault (sampleReadDir, Fault::refusal(), c.firstRefused, c.refusals);
        const auto task = exampleMove();

        ASSERT_TRUE (f.run (task));

        // A single refusal is made good by the listing that shows the marker folder: it is a real
        // answer, so the move goes on from it.
        const bool moved = c.refusals == 1;
        // With one refusal the plain listing is empty, but the next one shows the marker beside
        // the real entries, and the move finishes. With more, the marker itself is missing from
        // the second listing, which gives the refusal away.
        EXPECT_EQ (task->getStatusText(), moved ? "Done" : "Failed");
        EXPECT_EQ (task->getMessage(), moved ? juce::String() : "Could not list \"" + juce::String (c.folder) + "\", nothing was moved: the device refused to list it");
        EXPECT_EQ (f.sim.isSampleFolder ("/z/a2"), moved);
        EXPECT_EQ (f.sim.isSampleFolder ("/a"), ! moved);
        // Checks each file at the one place where it must be, at the target after a finished move
        // and at the source otherwise.
        for (const auto& path : exampleFiles)
            EXPECT_TRUE (f.sim.sampleFile (moved ? "/z/a2" + path.substr (2) : path).has_value()) << path;
        // In a failed run the only folder the job may delete below /a is its own marker. For a
        // finished move the condition is false for every line, so nothing is checked there.
        for (const auto& line : f.lines())
            EXPECT_FALSE (line.starts_with ("DeleteDir /a") && ! line.ends_with ("/.ferrin-listing-check") && ! moved) << line;
        // A refusal at /a comes before any other folder was listed, so the whole log can be
        // written out here.
        if (std::string (c.folder) == "/a" && ! moved)
            EXPECT_EQ (f.lines(), (Lines { "FileInfo /a", "ReadDir /a", "CreateDir /a/.ferrin-listing-check", "ReadDir /a", "DeleteDir /a/.ferrin-listing-check" }));
    }
}

// An empty folder is moved as one only when the device has shown it empty: its listing, with a
// marker folder placed in it, holds the marker and nothing else.
TEST (MachineInternalMoveJob, AnEmptySubFolderIsShownEmptyBeforeItIsMoved)
{
    SimulatorConfig config;
    config.deletesFoldersWithContent = true;
    DeviceJobFixture f (config);
    ASSERT_TRUE (f.sim.putSampleFile ("/a/x.wav", { 1 }));
    // The folder /a/e has no content, while /a itself holds a file. The two take different ways to
    // their deletion.
    ASSERT_TRUE (f.sim.addSampleFolder ("/a/e"));
    ASSERT_TRUE (f.sim.addSampleFolder ("/z"));
    f.sim.clearRequestLog();

    const auto task = moveTask (onDevice ("/", "a", true), onDevice ("/z", "a", true));
    ASSERT_TRUE (f.run (task));

    // The check of /a/e takes place while the tree is listed, and its marker is gone before /z/a/e
    // is made. Later /a/e is deleted without another listing, whereas /a, which held x.wav at
    // first, is listed and checked again once the file has left.
    EXPECT_EQ (f.lines(),
               (Lines { "FileInfo /a",
                        "ReadDir /a",
                        "ReadDir /a/e",
                        "CreateDir /a/e/.ferrin-listing-check",
                        "ReadDir /a/e",
                        "DeleteDir /a/e/.ferrin-listing-check",
                        "CreateDir /z/a",
                        "CreateDir /z/a/e",
                        "Rename /a/x.wav -> /z/a/x.wav",
                        "DeleteDir /a/e",
                        "ReadDir /a",
                        "CreateDir /a/.ferrin-listing-check",
                        "ReadDir /a",
                        "DeleteDir /a/.ferrin-listing-check",
                        "DeleteDir /a" }));
    EXPECT_EQ (task->getStatusText(), "Done");
    EXPECT_TRUE (f.sim.isSampleFolder ("/z/a/e"));
    // The marker must not be taken for content of /a/e and created at the destination too.
    EXPECT_FALSE (f.sim.isSampleFolder ("/z/a/e/.ferrin-listing-check"));
    EXPECT_FALSE (f.sim.isSampleFolder ("/a"));
}

// A marker folder that an earlier check could not remove is the program's: the move removes it where
// it lists it and never carries it along, and a refused removal of its own marker is asked again.
TEST (MachineInternalMoveJob, AListingMarkerIsRemovedNeverMoved)
{
    struct Case
    {
        const char* name;
        // Decides who made the marker: an earlier check, so that the first listing already shows
        // it, or the check made in this run.
        bool leftBefore; // a marker stayed in /a/e from an earlier check
        int refusedRemovals;
        Lines requests;
    };
    // A marker found in the first listing proves that the listing is a real answer, so the first
    // row removes it and needs neither a new marker nor a second listing. In the second row the
    // removal is sent twice in a row, as the first attempt is refused.
    const Case cases[] = {
        { "a marker left in a sub-folder", true, 0, { "FileInfo /a", "ReadDir /a", "ReadDir /a/e", "DeleteDir /a/e/.ferrin-listing-check", "CreateDir /z/a", "CreateDir /z/a/e", "Rename /a/x.wav -> /z/a/x.wav", "DeleteDir /a/e", "ReadDir /a", "CreateDir /a/.ferrin-listing-check", "ReadDir /a", "DeleteDir /a/.ferrin-listing-check", "DeleteDir /a" } },
        { "the removal of the check's marker refused once", false, 1, { "FileInfo /a", "ReadDir /a", "ReadDir /a/e", "CreateDir /a/e/.ferrin-listing-check", "ReadDir /a/e", "DeleteDir /a/e/.ferrin-listing-check", "DeleteDir /a/e/.ferrin-listing-check", "CreateDir /z/a", "CreateDir /z/a/e", "Rename /a/x.wav -> /z/a/x.wav", "DeleteDir /a/e", "ReadDir /a", "CreateDir /a/.ferrin-listing-check", "ReadDir /a", "DeleteDir /a/.ferrin-listing-check", "DeleteDir /a" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeviceJobFixture f;
        ASSERT_TRUE (f.sim.putSampleFile ("/a/x.wav", { 1 }));
        ASSERT_TRUE (f.sim.addSampleFolder ("/a/e"));
        if (c.leftBefore)
            ASSERT_TRUE (f.sim.addSampleFolder ("/a/e/.ferrin-listing-check"));
        ASSERT_TRUE (f.sim.addSampleFolder ("/z"));
        // The first DeleteDir of the run is the removal of the marker in /a/e, so refusing one
        // request from the first on meets exactly that removal.
        if (c.refusedRemovals > 0)
            f.sim.addFault (sampleDeleteDirCommand, Fault::refusal(), 1, c.refusedRemovals);
        f.sim.clearRequestLog();

        const auto task = moveTask (onDevice ("/", "a", true), onDevice ("/z", "a", true));
        ASSERT_TRUE (f.run (task));

        EXPECT_EQ (f.lines(), c.requests);
        EXPECT_EQ (task->getStatusText(), "Done") << task->getMessage();
        // The emptied sub-folder arrives at the destination although it carries no file, as
        // folders are created from the listing and not from the files.
        EXPECT_TRUE (f.sim.isSampleFolder ("/z/a/e"));
        EXPECT_TRUE (f.sim.sampleFile ("/z/a/x.wav").has_value());
        EXPECT_FALSE (f.sim.isSampleFolder ("/z/a/e/.ferrin-listing-check"));
        EXPECT_FALSE (f.sim.isSampleFolder ("/a"));
    }
}

// Breaks the check made after the renames. All files are at the destination by then, but a folder
// that cannot be seen empty has to stay, because this device would delete it along with whatever
// is in it.
TEST (MachineInternalMoveJob, ASourceFolderIsDeletedOnlyWhenItCouldBeSeenEmpty)
{
    SimulatorConfig config;
    config.deletesFoldersWithContent = true;
    DeviceJobFixture f (config, ferrin::testing::unansweredCallGivesUp);
    putExampleTree (f.sim);
    f.sim.clearRequestLog();
    // Listings 1 to 4 read the tree; the fifth is the first one sent after the renames, for /a/d.
    f.sim.addFault (sampleReadDir, Fault::noAnswer(), 5); // the listing right before the first deletion
    const auto task = exampleMove();

    ASSERT_TRUE (f.run (task));

    // The first 14 requests end with that listing of /a/d. Neither a marker nor a deletion follows
    // it, and the other source folders are not tried.
    EXPECT_EQ (f.lines(), Lines (exampleRequests.begin(), exampleRequests.begin() + 14));
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    // The device answered nothing for a whole give-up.
    EXPECT_EQ (task->getMessage(), "Could not check that \"/a/d\" is empty, it was left in place: Device connection lost");
    EXPECT_TRUE (f.sim.isSampleFolder ("/a/d"));
    // The file was renamed before the check and stays at its new place.
    EXPECT_TRUE (f.sim.sampleFile ("/z/a2/d/f3.wav").has_value());
}

// Each case is turned down while the job prepares, before the tree is listed or changed.
TEST (MachineInternalMoveJob, PreparationFailuresChangeNothing)
{
    struct Case
    {
        const char* name;
        Locurl source, destination;
        juce::String message;
    };
    // "Into itself" asks for /a/b/a, which lies below the source /a and would vanish with it.
    // "Onto itself" names the same path twice and gets the same answer. The case without a device
    // uses index 9 for both places.
    const Case cases[] = {
        { "no name", onDevice ("/a", "", false, 5), onDevice ("/z", "a"), "No location data" },
        { "computer source", Locurl (LocurlLocation::computer, "/tmp", "a", true, 0), onDevice ("/z", "a"), "This job copies from a machine" },
        { "no such device", Locurl (9, "/", "a", true, 0), Locurl (9, "/z", "a", true, 0), "Couldn't connect to device" },
        { "destination on the computer", onDevice ("/", "a", true), Locurl (LocurlLocation::computer, "/tmp", "a", true, 0),
          "The destination is not on the same machine" },
        { "into itself", onDevice ("/", "a", true), onDevice ("/a/b", "a", true), "A folder cannot be moved into itself" },
        { "onto itself", onDevice ("/", "a", true), onDevice ("/", "a", true), "A folder cannot be moved into itself" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeviceJobFixture f;
        putExampleTree (f.sim);
        f.sim.clearRequestLog();
        const auto task = moveTask (c.source, c.destination);
        // The job is built directly from the task and the registry, so its own preparation is
        // tested and not the choice of a job for the task.
        MachineInternalMoveFerrinJob job (task, f.registry);
        ferrin::testing::JobRunner runner;
        ASSERT_TRUE (runner.run (job));

        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), c.message);
        // Asking about the source is allowed, as it changes nothing. Any other request fails the
        // test and is printed.
        for (const auto& line : f.lines())
            EXPECT_TRUE (line.rfind ("FileInfo", 0) == 0) << line;
        EXPECT_TRUE (allAtTheSource (f.sim));
    }
}

TEST (MachineInternalMoveJob, ListedNamesNeverLeadOutsideTheSource)
{
    DeviceJobFixture f;
    putExampleTree (f.sim);
    ASSERT_TRUE (f.sim.putSampleFile ("/outside.wav", { 9 }));
    // Adds names to the listing of /a with no real folder behind them. Joined to the path as they
    // stand, ".." and "../.." would point above the source, and the empty name and "." at /a
    // itself.
    for (const auto* name : { "", ".", "..", "../..", "/" })
        f.sim.addListedSampleEntry ("/a", { 0, 0, false, 0x44, name });
    // A file entry whose path leads to a file that really exists outside /a, so a rename that
    // followed it would show.
    f.sim.addListedSampleEntry ("/a", { 1, 1, false, 0x46, "../../outside.wav" });
    f.sim.clearRequestLog();
    ferrin::testing::ScopedLogCapture capture;
    const auto task = exampleMove();

    ASSERT_TRUE (f.run (task));

    // Every path the device was sent lies in the source or the destination.
    for (const auto& line : f.lines())
    {
        juce::StringArray words;
        // Splits the request at its blanks, which works because no name in this tree contains one.
        // A rename gives four words: the command, the source, the arrow and the target.
        words.addTokens (juce::String (line), " ", "");
        for (const auto& word : words)
            if (word.startsWith ("/"))
                EXPECT_TRUE (word == "/a" || word.startsWith ("/a/") || word.startsWith ("/z/a2")) << line;
    }
    // The end of the task itself is not checked here; what counts are the paths sent, this file
    // and the warning.
    EXPECT_TRUE (f.sim.sampleFile ("/outside.wav").has_value());
    EXPECT_TRUE (capture.contains (spdlog::level::warn, "Internal Move: skipping the entry \"../..\" listed in /a"));
}

// The delete job goes on when folders are too deep, but a move may not: files below the limit
// would be missing from its list, and this device would delete them with their folder.
TEST (MachineInternalMoveJob, DeepFoldersFailTheMoveBeforeAnythingChanges)
{
    SimulatorConfig config;
    config.deletesFoldersWithContent = true;
    DeviceJobFixture f (config);
    // Keeps the path of the deep file, so the test can check at the end that it is still there.
    const auto deepFile = ferrin::testing::putDeepFile (f.sim, device_folder_walk::maxDepth + 5);
    ASSERT_TRUE (f.sim.addSampleFolder ("/z"));
    f.sim.clearRequestLog();
    const auto task = moveTask (onDevice ("/", "a", true), onDevice ("/z", "a", true));

    ASSERT_TRUE (f.run (task));

    EXPECT_EQ (f.sim.requestCount (sampleReadDir), device_folder_walk::maxDepth + 1);
    // With the sum at zero, no folder was created, not even a marker, and nothing was renamed or
    // deleted.
    EXPECT_EQ (f.sim.requestCount (sampleCreateDir) + f.sim.requestCount (sampleRename) + f.sim.requestCount (sampleDeleteDirCommand), 0);
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    // Only the end of the text is compared, so the test does not depend on how the message begins.
    EXPECT_TRUE (task->getMessage().endsWith ("are nested too deeply, nothing was moved"));
    EXPECT_TRUE (f.sim.sampleFile (deepFile).has_value());
}

namespace
{
// The command a request line of the move names.
uint8_t commandOf (const std::string& line)
{
    // The blank after the word belongs to the match, so a line counts only if this is its whole
    // command.
    if (line.starts_with ("ReadDir "))
        return sampleReadDir;
    if (line.starts_with ("CreateDir "))
        return sampleCreateDir;
    if (line.starts_with ("Rename "))
        return sampleRename;
    if (line.starts_with ("DeleteDir "))
        return sampleDeleteDirCommand;
    // Stands for lines with another command, such as FileInfo. The retry test begins behind that
    // line and does not meet this value.
    return 0;
}

// The counterpart of allAtTheSource, but stricter: each file must be at the target and gone from
// its old path, and the source folder itself must be gone as well.
bool allAtTheDestination (const ferrin::testing::DeviceSimulator& sim)
{
    for (const auto& path : exampleFiles)
        if (! sim.sampleFile ("/z/a2" + path.substr (2)).has_value() || sim.sampleFile (path).has_value())
            return false;
    return ! sim.isSampleFolder ("/a");
}

// Every example file is at one of its two places with its own content: nothing was lost.
bool nothingLost (const ferrin::testing::DeviceSimulator& sim)
{
    for (size_t i = 0; i < exampleFiles.size(); ++i)
    {
        // Index 1, for example, is /a/b/f1.wav with the byte 2, as putExampleTree wrote it.
        const ferrin::testing::DeviceSimulator::Bytes content { static_cast<uint8_t> (i + 1) };
        const auto& path = exampleFiles[i];
        // A path without a file compares unequal to the content, so a file counts as lost only
        // when neither place holds it with its own byte. A file present at both places is
        // accepted.
        if (sim.sampleFile (path) != content && sim.sampleFile ("/z/a2" + path.substr (2)) != content)
            return false;
    }
    return true;
}
} // namespace

// A move cut at any step, asked again, finishes: the destination folders that the cut move made
// are used as they are, and every file ends at the destination.
TEST (MachineInternalMoveJob, AMoveCutAtAnyStepIsFinishedByItsRetry)
{
    // The position of the first request that changes the device, index 5 in the list. Cuts before
    // it are left out here, as the source is then still untouched.
    const auto folderMade = static_cast<size_t> (std::find (exampleRequests.begin(), exampleRequests.end(), "CreateDir /z/a2") - exampleRequests.begin());
    struct Case
    {
        std::string name;
        uint8_t command;
        int occurrence;
        Fault fault;
    };
    // Starts with two plain refusals; the loop below adds two cases for each of the 28 requests
    // from index 5 on, which makes 58 cases in all.
    std::vector<Case> cases {
        { "refused rename", sampleRename, 2, Fault::refusal() },
        { "refused folder delete", sampleDeleteDirCommand, 2, Fault::refusal() },
    };
    // At each request after the destination folder was made: the link is lost before the device
    // sees it, or the device does it and its answer is lost.
    for (size_t i = folderMade; i < exampleRequests.size(); ++i)
    {
        const auto command = commandOf (exampleRequests[i]);
        // Turns a position in the list into "the n-th request with this command", which is how a
        // fault is aimed. The range has to include entry i itself, hence the + 1. For "ReadDir
        // /a/d" at index 13 the count is 5: four listings of the walk and this one.
        const auto occurrence = static_cast<int> (std::count_if (exampleRequests.begin(), exampleRequests.begin() + static_cast<std::ptrdiff_t> (i) + 1,
                                                                 [&] (const std::string& line) { return commandOf (line) == command; }));
        // The two faults leave different states behind. Without an answer the device has not done
        // the step; with an answer cut to nothing it has, but the job cannot know.
        cases.push_back ({ "link lost before " + exampleRequests[i], command, occurrence, Fault::noAnswer() });
        cases.push_back ({ "answer lost of " + exampleRequests[i], command, occurrence, Fault::truncated (0) });
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeviceJobFixture f ({}, ferrin::testing::unansweredCallGivesUp);
        putExampleTree (f.sim);
        f.sim.clearRequestLog();
        f.sim.addFault (c.command, c.fault, c.occurrence);
        const auto task = exampleMove();

        ASSERT_TRUE (f.run (task));
        // A lost answer the job makes good itself (a destination folder the listing shows made, a
        // listing asked again) needs no Retry.
        if (c.fault.kind == Fault::Kind::truncated && task->status == FerrinTaskStatus::done)
        {
            // Ending as done is accepted for a lost answer only, and only if the files really are
            // at the destination.
            EXPECT_TRUE (allAtTheDestination (f.sim));
            continue;
        }
        ASSERT_EQ (task->status, FerrinTaskStatus::failed);
        // The failure names the place it was about.
        EXPECT_TRUE (task->getMessage().contains ("\"/")) << task->getMessage();
        // Checked before the retry, so a loss caused by the cut itself is not mistaken for one
        // caused by the second run.
        EXPECT_TRUE (nothingLost (f.sim));

        // Plugged in again where the link was lost, then Retry.
        f.sim.clearFaults();
        // Takes the old connection out and adds a new one to the same simulator. Files and folders
        // stay as the cut left them, which is the state the retry has to cope with.
        f.registry.remove (DeviceJobFixture::deviceIndex);
        f.device = f.registry.addSimulatedDevice (DeviceJobFixture::deviceIndex, f.sim, ferrin::testing::unansweredCallGivesUp);
        // Runs the same task again and not a new one, so the state left in it by the failed run
        // must not get in the way.
        ASSERT_TRUE (f.run (task));

        // Holds for every case, also for the one whose retry is expected to fail just below.
        EXPECT_TRUE (allAtTheDestination (f.sim));
        EXPECT_TRUE (nothingLost (f.sim));
        // Cut at the answer to its last request, the move was complete: the Retry finds no source.
        if (c.name == "answer lost of " + exampleRequests.back())
        {
            // The source was deleted in the first run and only the answer went missing. The status
            // is Failed although nothing is left to do.
            EXPECT_EQ (task->getStatusText(), "Failed");
            continue;
        }
        EXPECT_EQ (task->getStatusText(), "Done") << task->getMessage();
    }
}

// What is at the destination already: the same content counts as moved (its copy at the source
// goes), a different file of the same name is refused by name and stays where it was, as does the
// source file and the folders holding it.
TEST (MachineInternalMoveJob, AFileAtTheDestinationIsKeptOrCountedAsMoved)
{
    // Both runs put a file at the target path of f1.wav beforehand and differ only in its content.
    for (const bool sameContent : { true, false })
    {
        SCOPED_TRACE (sameContent ? "the same content" : "a different file");
        DeviceJobFixture f;
        putExampleTree (f.sim);
        // The byte 2 is what putExampleTree writes to /a/b/f1.wav, so with it both files are
        // equal; 9 occurs nowhere in the tree.
        const ferrin::testing::DeviceSimulator::Bytes there { static_cast<uint8_t> (sameContent ? 2 : 9) };
        // This also makes the folders /z/a2 and /z/a2/b exist before the move, so the job has to
        // accept them as they are.
        ASSERT_TRUE (f.sim.putSampleFile ("/z/a2/b/f1.wav", there));
        f.sim.clearRequestLog();
        const auto task = exampleMove();

        ASSERT_TRUE (f.run (task));

        // The file that was there first keeps its content in both runs; it is never overwritten.
        EXPECT_EQ (f.sim.sampleFile ("/z/a2/b/f1.wav"), there);
        // The other three files are moved in both runs: one file that cannot move does not hold up
        // the rest.
        EXPECT_TRUE (f.sim.sampleFile ("/z/a2/top.wav").has_value());
        EXPECT_TRUE (f.sim.sampleFile ("/z/a2/b/c/f2.wav").has_value());
        EXPECT_TRUE (f.sim.sampleFile ("/z/a2/d/f3.wav").has_value());
        if (sameContent)
        {
            EXPECT_EQ (task->getStatusText(), "Done") << task->getMessage();
            // Includes that /a/b/f1.wav is gone, so the source copy was removed although it was
            // not renamed.
            EXPECT_TRUE (allAtTheDestination (f.sim));
        }
        else
        {
            EXPECT_EQ (task->getStatusText(), "Failed");
            EXPECT_EQ (task->getMessage(), "Not moved, a different file of the same name is at the destination: \"/z/a2/b/f1.wav\"");
            // Compared by content and not only by presence: the source file must still hold its
            // own byte 2.
            EXPECT_EQ (f.sim.sampleFile ("/a/b/f1.wav"), (ferrin::testing::DeviceSimulator::Bytes { 2 }));
            // The folders /a/d and /a/b/c were emptied by the move and are deleted even though the
            // task ends as failed. Only /a/b and /a have to stay, because f1.wav is still in them.
            EXPECT_FALSE (f.sim.isSampleFolder ("/a/d"));
            EXPECT_FALSE (f.sim.isSampleFolder ("/a/b/c"));
        }
    }
}
