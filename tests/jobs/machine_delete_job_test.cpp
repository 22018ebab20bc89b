/*
 * Runs the delete job against a simulated device and checks which requests it sends, in what
 * order, and what the task shows. A folder is first listed with all its sub-folders, then deleted
 * from the inside out; a single file takes one request. A listing that comes back empty is tested
 * by creating a marker folder in it and listing again, because a refusal looks just the same.
 * Refused file deletions do not stop the job, but a refused listing or a cancel does. Files,
 * faults and observers are set up before the run, and the request log is read after it.
 */
#include <gtest/gtest.h>

#include "device_api/device_charset.h"
#include "device_job_fixture.h"
#include "jobs/device_folder_walk.h"
#include "jobs/machine_delete_ferrin_job.h"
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
constexpr uint8_t sampleDeleteFile = 0x20, rawDeleteFile = 0x24, rawDeleteDir = 0x16;
using ferrin::testing::sampleDeleteDirCommand;

std::shared_ptr<FerrinTask> deleteTask (const Locurl& place)
{
    return DeviceJobFixture::makeTask (FerrinTaskType::remove, place);
}

// What the task showed whenever the device received a deletion: the job sets it before sending.
struct SeenAtDeletions
{
    // The observer keeps a pointer to this object, so it must stay at its address and live as long
    // as the device can receive requests. The mutex member already rules out copying and moving
    // it.
    explicit SeenAtDeletions (DeviceJobFixture& f, std::shared_ptr<FerrinTask> t) : task (std::move (t))
    {
        f.sim.setRequestObserver ([this] (uint8_t id, const std::vector<uint8_t>&) {
            if (id == sampleDeleteFile || id == sampleDeleteDirCommand || id == rawDeleteFile || id == rawDeleteDir)
            {
                // Guards the two vectors while the observer adds to them. The tests read them
                // without the lock, which holds only because they do so after run has returned.
                const std::lock_guard<std::mutex> guard (lock);
                messages.push_back (task->getMessage());
                progress.push_back (task->progress.load());
            }
        });
    }

    std::shared_ptr<FerrinTask> task;
    std::mutex lock;
    std::vector<juce::String> messages;
    std::vector<float> progress;
};
} // namespace

// The file /keep.wav lies beside /a and must survive, which shows that the job stays within the
// folder it was given.
TEST (MachineDeleteJob, FolderIsDeletedContentsFirstAndItselfLast)
{
    DeviceJobFixture f;
    ASSERT_TRUE (f.sim.putSampleFile ("/a/x.wav", { 1 }));
    ASSERT_TRUE (f.sim.putSampleFile ("/a/b/y.wav", { 2 }));
    ASSERT_TRUE (f.sim.putSampleFile ("/keep.wav", { 3 }));
    const auto task = deleteTask (onDevice ("/", "a", true));
    SeenAtDeletions seen (f, task);

    ASSERT_TRUE (f.run (task));

    // The simulator lists folders before files: b comes before x.wav, and b's contents before b.
    EXPECT_EQ (f.lines(),
               (Lines { "ReadDir /a", "ReadDir /a/b", "DeleteFile /a/b/y.wav", "DeleteDir /a/b", "DeleteFile /a/x.wav", "DeleteDir /a" }));
    EXPECT_EQ (seen.messages,
               (std::vector<juce::String> { "Deleting: \"/a/b/y.wav\"", "Deleting: \"/a/b\"", "Deleting: \"/a/x.wav\"", "Deleting: \"/a\"" }));
    // The progress is the share of entries already handled when the request goes out. With four
    // entries that gives 0/4, 1/4, 2/4 and 3/4; the full 1.0 is set only after the last one.
    EXPECT_EQ (seen.progress, (std::vector<float> { 0.0f, 0.25f, 0.5f, 0.75f }));
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (task->getMessage(), "Dir has been deleted");
    EXPECT_EQ (task->progress, 1.0f);
    EXPECT_FALSE (f.sim.isSampleFolder ("/a"));
    EXPECT_TRUE (f.sim.sampleFile ("/keep.wav").has_value());
}

// A file needs no listing, so its deletion is the only request in the log.
TEST (MachineDeleteJob, OneFileIsOneRequest)
{
    DeviceJobFixture f;
    ASSERT_TRUE (f.sim.putSampleFile ("/s/kick.wav", { 1, 2 }));
    const auto task = deleteTask (onDevice ("/s", "kick.wav", false, 2));
    SeenAtDeletions seen (f, task);

    ASSERT_TRUE (f.run (task));

    EXPECT_EQ (f.lines(), (Lines { "DeleteFile /s/kick.wav" }));
    EXPECT_EQ (seen.messages, (std::vector<juce::String> { "Deleting: \"/s/kick.wav\"" }));
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_EQ (task->getMessage(), "File has been deleted");
    EXPECT_FALSE (f.sim.sampleFile ("/s/kick.wav").has_value());
}

TEST (MachineDeleteJob, ARefusedInnerDeletionLeavesTheOutcomeToTheFolderItself)
{
    // The device refuses the first file; the others are deleted all the same, and the answer to the
    // folder's own deletion decides.
    for (const bool deletesWithContent : { false, true })
    {
        SCOPED_TRACE (deletesWithContent ? "device deletes folders with content" : "device refuses folders with content");
        SimulatorConfig config;
        // Decides what a leftover file means. With true the folder's deletion takes 1.wav along
        // and the job ends done; with false the device refuses the folder because 1.wav is still
        // in it, and the job ends failed.
        config.deletesFoldersWithContent = deletesWithContent;
        DeviceJobFixture f (config);
        ASSERT_TRUE (f.sim.putSampleFile ("/a/1.wav", { 1 }));
        ASSERT_TRUE (f.sim.putSampleFile ("/a/2.wav", { 2 }));
        // Hits the first file deletion only, so /a/1.wav stays and /a/2.wav goes.
        f.sim.addFault (sampleDeleteFile, Fault::refusal());
        const auto task = deleteTask (onDevice ("/", "a", true));

        ASSERT_TRUE (f.run (task));

        EXPECT_EQ (f.lines(), (Lines { "ReadDir /a", "DeleteFile /a/1.wav", "DeleteFile /a/2.wav", "DeleteDir /a" }));
        EXPECT_FALSE (f.sim.sampleFile ("/a/2.wav").has_value());
        if (deletesWithContent)
        {
            EXPECT_EQ (task->status, FerrinTaskStatus::done);
            EXPECT_EQ (task->getMessage(), "Dir has been deleted");
            EXPECT_FALSE (f.sim.isSampleFolder ("/a"));
        }
        else
        {
            EXPECT_EQ (task->status, FerrinTaskStatus::failed);
            EXPECT_EQ (task->getMessage(), "Device failed with operation");
            EXPECT_TRUE (f.sim.sampleFile ("/a/1.wav").has_value());
        }
    }
}

// A device answers a listing it refuses with no entries, as it lists an empty folder: a sub-folder
// whose listing is refused deletes nothing, on either kind of device, and the row says why.
TEST (MachineDeleteJob, ARefusedListingDeletesNothing)
{
    // Starts at two refusals because the folder is listed twice: once plainly and once with the
    // marker in it. Both answers have to be refused before the job can tell a refusal from an
    // empty folder.
    for (const bool deletesWithContent : { false, true })
        for (const int refusals : { 2, 3, 10 })
        {
            SCOPED_TRACE ((deletesWithContent ? "deletes folders with content, " : "refuses folders with content, ") + std::to_string (refusals) + " refusals");
            SimulatorConfig config;
            config.deletesFoldersWithContent = deletesWithContent;
            DeviceJobFixture f (config);
            ASSERT_TRUE (f.sim.putSampleFile ("/a/1.wav", { 1 }));
            ASSERT_TRUE (f.sim.putSampleFile ("/a/b/2.wav", { 2 }));
            // Listing 1 is that of /a and is answered; the refusals begin with listing 2. With two
            // refusals they cover listings 2 and 3, both of /a/b.
            f.sim.addFault (0x10, Fault::refusal(), 2, refusals); // the listings of /a/b
            const auto task = deleteTask (onDevice ("/", "a", true));

            ASSERT_TRUE (f.run (task));

            // The second listing comes back empty although the marker was just created, so it
            // cannot be a real answer. The job removes the marker and stops. More refusals change
            // nothing, because no third listing of /a/b is sent.
            EXPECT_EQ (f.lines(), (Lines { "ReadDir /a", "ReadDir /a/b", "CreateDir /a/b/.ferrin-listing-check", "ReadDir /a/b", "DeleteDir /a/b/.ferrin-listing-check" }));
            EXPECT_EQ (task->getStatusText(), "Failed");
            EXPECT_EQ (task->getMessage(), "Could not list \"/a/b\", nothing was deleted: the device refused to list it");
            // The listing of /a itself succeeded, yet its file stays too: deletions start only
            // once the whole tree was listed.
            EXPECT_TRUE (f.sim.sampleFile ("/a/1.wav").has_value());
            EXPECT_TRUE (f.sim.sampleFile ("/a/b/2.wav").has_value());
        }
}

TEST (MachineDeleteJob, CancelBetweenDeletionsEndsAfterTheCurrentRequest)
{
    DeviceJobFixture f;
    for (const auto* name : { "/a/1.wav", "/a/2.wav", "/a/3.wav" })
        ASSERT_TRUE (f.sim.putSampleFile (name, { 1 }));
    const auto task = deleteTask (onDevice ("/", "a", true));
    std::atomic<int> deletions { 0 };
    f.sim.setRequestObserver ([&] (uint8_t id, const std::vector<uint8_t>&) {
        // The id is compared first, so only file deletions are counted and the flag is set at the
        // second one.
        if (id == sampleDeleteFile && ++deletions == 2)
            task->stop = true; // the user cancels while the device handles the second file
    });

    ASSERT_TRUE (f.run (task));

    // The second deletion was already with the device and is carried out. The stop flag takes
    // effect before the next request, so neither 3.wav nor the folder is asked for.
    EXPECT_EQ (f.lines(), (Lines { "ReadDir /a", "DeleteFile /a/1.wav", "DeleteFile /a/2.wav" }));
    EXPECT_EQ (task->status, FerrinTaskStatus::failed);
    EXPECT_EQ (task->getMessage(), "Cancelled");
    EXPECT_EQ (task->getStatusText(), "Cancelled");
    EXPECT_FALSE (f.sim.sampleFile ("/a/2.wav").has_value());
    EXPECT_TRUE (f.sim.sampleFile ("/a/3.wav").has_value());
}

// The stop flag is set during the listing of /a, so the sub-folders /a/b and /a/c found in it are
// no longer listed and the deletions never start.
TEST (MachineDeleteJob, CancelWhileCollectingDeletesNothing)
{
    DeviceJobFixture f;
    ASSERT_TRUE (f.sim.putSampleFile ("/a/b/1.wav", { 1 }));
    ASSERT_TRUE (f.sim.putSampleFile ("/a/c/2.wav", { 1 }));
    const auto task = deleteTask (onDevice ("/", "a", true));
    f.sim.setRequestObserver ([&] (uint8_t id, const std::vector<uint8_t>&) {
        if (id == 0x10)
            task->stop = true;
    });

    ASSERT_TRUE (f.run (task));

    EXPECT_EQ (f.lines(), (Lines { "ReadDir /a" }));
    EXPECT_EQ (task->getStatusText(), "Cancelled");
    EXPECT_TRUE (f.sim.sampleFile ("/a/b/1.wav").has_value());
}

// The job picks one file system by the deletion commands the device offers and uses it for the
// whole run. The sample file system comes first, and the raw one is used only where sample file
// deletion is missing.
TEST (MachineDeleteJob, FileSystemFollowsTheDeviceNotThePath)
{
    struct Case
    {
        const char* name;
        SimulatorConfig config;
        // Where the simulator holds the file. It can differ from the file system the job picks, as
        // the second row shows.
        bool contentOnRaw;
        Lines expected;
        // 3 in the rows where the folder was deleted, 4 in those where the job failed.
        int status;
        juce::String message;
    };
    // In the second row the sample listing of /r is empty, so the job tries to place its marker.
    // That creation fails as there is no such folder, no second listing follows, and the folder's
    // own deletion gives the final error. The last row fails before any request, so its list is
    // empty.
    const Case cases[] = {
        { "sample deletion offered", {}, false, { "ReadDir /r", "DeleteFile /r/x.bin", "DeleteDir /r" }, 3, "Dir has been deleted" },
        // A raw entry goes to the sample file system's requests, which know no such file.
        { "raw content, sample deletion offered", {}, true, { "ReadDir /r", "CreateDir /r/.ferrin-listing-check", "DeleteDir /r" }, 4, "Device failed with operation" },
        { "raw deletion only", withoutCommands ({ sampleDeleteFile }), true, { "RawReadDir /r", "RawDeleteFile /r/x.bin", "RawDeleteDir /r" }, 3, "Dir has been deleted" },
        { "neither", withoutCommands ({ sampleDeleteFile, rawDeleteFile }), false, {}, 4, "Removing files is not supported on the device" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeviceJobFixture f (c.config);
        if (c.contentOnRaw)
            ASSERT_TRUE (f.sim.putRawFile ("/r/x.bin", { 1 }));
        else
            ASSERT_TRUE (f.sim.putSampleFile ("/r/x.bin", { 1 }));
        const auto task = deleteTask (onDevice ("/", "r", true));

        ASSERT_TRUE (f.run (task));

        EXPECT_EQ (f.lines(), c.expected);
        EXPECT_EQ (task->status, c.status);
        EXPECT_EQ (task->getMessage(), c.message);
    }
}

TEST (MachineDeleteJob, PreparationFailures)
{
    struct Case
    {
        const char* name;
        Locurl source;
        juce::String message;
    };
    const Case cases[] = {
        { "no name", onDevice ("/a", ""), "No location data" },
        { "computer", Locurl (LocurlLocation::computer, "/tmp", "x.wav", false, 0), "This job copies from a machine" },
        { "no such device", Locurl (9, "/a", "x.wav", false, 0), "Couldn't connect to device" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeviceJobFixture f;
        const auto task = deleteTask (c.source);
        // A computer source makes no job through the factory; the job itself refuses it too.
        MachineDeleteFerrinJob job (task, f.registry);
        // Runs the job object directly. The fixture's run takes a task instead and gets the job
        // from it.
        ferrin::testing::JobRunner runner;
        ASSERT_TRUE (runner.run (job));
        EXPECT_EQ (task->status, FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), c.message);
        // All three sources are turned down before the device receives anything.
        EXPECT_TRUE (f.lines().empty());
    }
}

TEST (MachineDeleteJob, ListedNamesNeverLeadOutsideTheFolder)
{
    SimulatorConfig config;
    // On such a device a deletion sent to a path outside /a would take whole folders with it,
    // /other/y.wav among them.
    config.deletesFoldersWithContent = true;
    DeviceJobFixture f (config);
    ASSERT_TRUE (f.sim.putSampleFile ("/a/x.wav", { 1 }));
    ASSERT_TRUE (f.sim.putSampleFile ("/other/y.wav", { 1 }));
    // The type bytes these listed entries carry, for a folder and for a file.
    constexpr uint8_t folder = 0x44, file = 0x46;
    for (const auto& [name, type] : std::vector<std::pair<std::string, uint8_t>> {
             { "", folder }, { ".", folder }, { "..", folder }, { "../other", folder }, { "x/..", file }, { "/", file } })
        f.sim.addListedSampleEntry ("/a", { 0, 0, false, type, name });
    ferrin::testing::ScopedLogCapture capture;
    const auto task = deleteTask (onDevice ("/", "a", true));

    ASSERT_TRUE (f.run (task));

    // "../other" is cut to "other", a folder inside /a; every other odd name is skipped.
    EXPECT_EQ (f.lines(), (Lines { "ReadDir /a", "ReadDir /a/other", "CreateDir /a/other/.ferrin-listing-check", "DeleteFile /a/x.wav", "DeleteDir /a/other", "DeleteDir /a" }));
    EXPECT_TRUE (f.sim.sampleFile ("/other/y.wav").has_value());
    // A skipped entry leaves a warning with its name and the folder that listed it, so the log
    // tells why it was passed over.
    EXPECT_TRUE (capture.contains (spdlog::level::warn, "Delete Job: skipping the entry \"..\" listed in /a"));
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
}

TEST (MachineDeleteJob, DeepFoldersAreListedOnlyDownToTheLimit)
{
    SimulatorConfig config;
    config.deletesFoldersWithContent = true;
    DeviceJobFixture f (config);
    // Puts one file five levels deeper than the walk goes, so the limit is reached while folders
    // are still left below it.
    ferrin::testing::putDeepFile (f.sim, device_folder_walk::maxDepth + 5);
    ferrin::testing::ScopedLogCapture capture;
    const auto task = deleteTask (onDevice ("/", "a", true));

    ASSERT_TRUE (f.run (task));

    // The folder /a itself counts as level 0, so a limit of maxDepth levels gives maxDepth + 1
    // listings. None of the folders lists as empty, so no marker check adds to the count.
    EXPECT_EQ (f.sim.requestCount (0x10), device_folder_walk::maxDepth + 1);
    EXPECT_TRUE (capture.sink().anyContaining ("Delete Job, folders nested too deeply, not listed"));
    // What lies deeper goes with the deepest folder listed, on this device.
    EXPECT_EQ (task->status, FerrinTaskStatus::done);
    EXPECT_FALSE (f.sim.isSampleFolder ("/a"));
}
