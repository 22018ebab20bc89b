/*
 * Checks the private temporary folder of a process and the temporary files made in it: closed
 * permissions, creation on demand, removal of what killed runs left, and symbolic links that must
 * not be followed. The leftover test needs real processes, so it starts this same test binary
 * twice through HeldRun. Each child runs the disabled test, which makes a folder and a partial
 * file, reports both paths in a ready file and sleeps until it is killed. The folder setting is
 * shared by the whole process: tests that want the real folder first clear it with an empty file,
 * while a ScratchFolder points it at a test folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "device_api/partial_file_beside.h"
#include "jobs/private_temp_folder.h"
#include "jobs/temp_file.h"
#include "scratch_folder.h"
#include "testing/child_program.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"
#include "testing/scoped_variable.h"

namespace
{
// lstat describes a link itself and not its target, so a link cannot pass for the folder it points
// to. The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
// If lstat fails, info stays zeroed and the result is 0, which does not equal the 0700 the tests
// expect.
mode_t modeOf (const juce::File& f)
{
    struct stat info
    {};
    lstat (f.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}
using ferrin::testing::ScopedVariable;

// A run of this test program that makes its temporary folder under $FERRIN_TEST_TMPDIR, writes a
// partial download there, names both in $FERRIN_TEST_READY and waits to be killed.
struct HeldRun
{
    // The scoped variables last until the constructor returns, so they are in place when the child
    // starts and takes over the environment. If the child does not start or report in time, folder
    // and partial stay empty files and the caller's checks on them fail.
    HeldRun (const juce::File& temporary, const juce::File& readyFile) : ready (readyFile)
    {
        ScopedVariable tmp ("FERRIN_TEST_TMPDIR", temporary.getFullPathName().toRawUTF8());
        ScopedVariable said ("FERRIN_TEST_READY", ready.getFullPathName().toRawUTF8());
        // The child runs the one test whatever shard this process is.
        ScopedVariable shards ("GTEST_TOTAL_SHARDS", nullptr), shard ("GTEST_SHARD_INDEX", nullptr);
        started = program.start ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                   "--gtest_also_run_disabled_tests", "--gtest_filter=PrivateTempFolder.DISABLED_HeldByARunOfItsOwn" },
                                 ferrin::testing::ChildProgram::Capture::nothing);
        // Waiting for the file to exist is enough, because the child moves it into place already
        // complete.
        if (started && ferrin::testing::waitUntil ([this] { return ready.existsAsFile(); }))
        {
            const auto lines = juce::StringArray::fromLines (ready.loadFileAsString());
            folder = juce::File (lines[0]);
            partial = juce::File (lines[1]);
        }
    }

    juce::File ready, folder, partial;
    ferrin::testing::ChildProgram program;
    bool started = false;
};
} // namespace

// The DISABLED_ prefix keeps this out of ordinary runs, where it would block for ever. Started by
// hand without the two variables, it skips itself.
TEST (PrivateTempFolder, DISABLED_HeldByARunOfItsOwn)
{
    const auto* temporary = std::getenv ("FERRIN_TEST_TMPDIR");
    const auto* ready = std::getenv ("FERRIN_TEST_READY");
    if (temporary == nullptr || ready == nullptr)
        GTEST_SKIP() << "run by PrivateTempFolder.LeftoversOfEndedRunsGoAndThoseOfLiveRunsStay";
    ::setenv ("TMPDIR", temporary, 1);
    // TMPDIR has to be set before this point: with the setting cleared, the folder is made under
    // the system's temporary directory on first use.
    setJobTempFolder ({});
    // Installed before the partial file is made, so that the recorder is there for it. That file
    // lies beside download.wav, outside the private folder, and so does not go merely because the
    // folder is deleted.
    norvane::midi_rpc::setPartialFileRecorder (&recordPartialFile);
    const auto own = jobTempFolder();
    auto partial = norvane::midi_rpc::partialFileBeside (juce::File (temporary).getChildFile ("download.wav"));
    ASSERT_TRUE (partial.getFile().replaceWithText ("half a sample"));
    const juce::File said (ready);
    // Written under another name and then renamed, so that the waiting parent cannot read a file
    // holding just one of the two paths.
    ASSERT_TRUE (said.getSiblingFile (said.getFileName() + ".part").replaceWithText (own.getFullPathName() + "\n" + partial.getFile().getFullPathName()));
    ASSERT_TRUE (said.getSiblingFile (said.getFileName() + ".part").moveFileTo (said));
    for (;;)
        ::pause(); // until the test that started this run kills it
}

// What a killed run leaves, its private temporary folder and the partial download it was writing, goes
// at the next start; what a run that still lives has stays.
TEST (PrivateTempFolder, LeftoversOfEndedRunsGoAndThoseOfLiveRunsStay)
{
    ScratchFolder scratch;
    const auto temporary = scratch / "tmp";
    ASSERT_TRUE (temporary.createDirectory());
    // Both children are alive at once under the same temporary folder; separate ready files keep
    // their reports apart.
    HeldRun killed (temporary, scratch / "ready-1"), living (temporary, scratch / "ready-2");
    ASSERT_TRUE (killed.folder.isDirectory() && living.folder.isDirectory());
    ASSERT_TRUE (killed.partial.existsAsFile() && living.partial.existsAsFile());
    EXPECT_TRUE (killed.partial.getFileName().startsWith (".partial-"));

    // Whose run lives cannot be told without a record (one of an older version, or one being made):
    // kept, as is what is not such a folder.
    const auto old = temporary.getChildFile ("Ferrin-a1b2c3");
    const auto notAFolder = temporary.getChildFile ("Ferrin-d4e5f6");
    const auto openToAll = temporary.getChildFile ("Ferrin-g7h8i9");
    ASSERT_TRUE (old.createDirectory() && notAFolder.create() && openToAll.createDirectory());
    ::chmod (old.getFullPathName().toRawUTF8(), 0700);
    ::chmod (openToAll.getFullPathName().toRawUTF8(), 0777);

    killed.program.kill();
    // The result is 1 although a folder and a partial file both go: the partial file is not
    // counted on its own.
    EXPECT_EQ (removeLeftoversOfEndedRuns ({ temporary }), 1);
    EXPECT_FALSE (killed.folder.exists());
    EXPECT_FALSE (killed.partial.exists());
    EXPECT_TRUE (old.isDirectory());
    EXPECT_TRUE (living.folder.isDirectory());
    EXPECT_TRUE (living.partial.existsAsFile());
    EXPECT_TRUE (notAFolder.existsAsFile() && openToAll.isDirectory());

    living.program.kill();
    // Once the second run has ended, its leftovers go as well. The count is again 1, so the three
    // other entries are still left alone.
    EXPECT_EQ (removeLeftoversOfEndedRuns ({ temporary }), 1);
    EXPECT_FALSE (living.folder.exists());
    EXPECT_FALSE (living.partial.exists());
}

TEST (PrivateTempFolder, IsClosedToOthersAndNamedUnpredictably)
{
    ScratchFolder scratch;
    auto first = PrivateTempFolder::create (scratch.folder);
    auto second = PrivateTempFolder::create (scratch.folder);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (modeOf (first->getFolder()), 0700u);
    EXPECT_TRUE (first->isIntact());
    EXPECT_NE (first->getFolder(), second->getFolder());
    EXPECT_TRUE (first->getFolder().getFileName().startsWith ("Ferrin-"));
    // The placeholder letters of the name must have been replaced, or the name could be foretold.
    EXPECT_NE (first->getFolder().getFileName(), "Ferrin-XXXXXX");

    // Opened to others or replaced by a link, it is no longer taken for private.
    chmod (first->getFolder().getFullPathName().toRawUTF8(), 0777);
    EXPECT_FALSE (first->isIntact());

    // The path is copied first because reset() destroys the object that holds it. The file inside
    // shows that a folder with contents is removed too.
    const auto folder = second->getFolder();
    folder.getChildFile ("lctmp").replaceWithText ("x");
    second.reset();
    EXPECT_FALSE (folder.exists());

    ferrin::testing::ScopedLogCapture log;
    EXPECT_EQ (PrivateTempFolder::create (scratch / "missing"), nullptr);
    EXPECT_TRUE (log.sink().anyContaining ("Could not create a temporary folder"));
}

TEST (PrivateTempFolder, TheProcessFolderIsMadeOnFirstUseAndAfterItHasGone)
{
    setJobTempFolder ({});
    const auto own = jobTempFolder();
    ASSERT_NE (own, juce::File());
    EXPECT_EQ (own.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (modeOf (own), 0700u);
    // A second call returns the same folder and does not make another.
    EXPECT_EQ (jobTempFolder(), own);

    // Something else may clear the temporary directory while the program runs; the next call must
    // then return a folder that exists, not the remembered path of one that has gone.
    ASSERT_TRUE (own.deleteRecursively (false));
    const auto remade = jobTempFolder();
    EXPECT_TRUE (remade.isDirectory());

    ScratchFolder scratch; // points the setting at a test folder
    EXPECT_EQ (jobTempFolder(), scratch.jobTemp);
    // Clearing the setting brings back the process's own folder, the one remade above, so a
    // temporary override does not lose it.
    setJobTempFolder ({});
    EXPECT_EQ (jobTempFolder(), remade);
    removeJobTempFolder();
    EXPECT_FALSE (remade.exists());
}

TEST (PrivateTempFolder, APlantedLinkWhereATempFileGoesIsNotFollowed)
{
    ScratchFolder scratch;
    const auto victim = scratch / "victim.txt";
    victim.replaceWithText ("keep me");
    // The link sits at the exact path the next temporary file will get.
    ASSERT_TRUE (juce::File::createSymbolicLink (scratch.jobTemp.getChildFile ("lctmp"), victim.getFullPathName(), false));

    // The path must come back unchanged but free of the link, so that whoever opens it creates a
    // new file.
    const auto file = freshJobTempFile ("lctmp");
    ASSERT_EQ (file, scratch.jobTemp.getChildFile ("lctmp"));
    EXPECT_FALSE (file.isSymbolicLink());
    {
        // A plain output stream, as jobs write their files, would follow a link left at the path.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out << "temporary";
    }
    EXPECT_EQ (file.loadFileAsString(), "temporary");
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
}

TEST (TempFile, DeletesItsFileButNothingALinkPointsTo)
{
    ScratchFolder scratch;
    const auto outside = scratch / "outside";
    ASSERT_TRUE (outside.createDirectory());
    outside.getChildFile ("a.wav").replaceWithText ("sample");
    const auto tempFolder = scratch.jobTemp.getChildFile ("TempSamples");
    ASSERT_TRUE (tempFolder.createDirectory());
    tempFolder.getChildFile ("x.wav").replaceWithText ("x");
    // Deleting the folder recursively must remove this link as an entry and not descend into the
    // folder outside.
    ASSERT_TRUE (juce::File::createSymbolicLink (tempFolder.getChildFile ("link"), outside.getFullPathName(), false));
    const auto lonelyLink = scratch.jobTemp.getChildFile ("lonely");
    ASSERT_TRUE (juce::File::createSymbolicLink (lonelyLink, outside.getFullPathName(), false));

    // Capturing starts before the four objects exist, so anything their destructors log is seen. A
    // file that was never made and an empty path must both pass silently.
    ferrin::testing::ScopedLogCapture log;
    {
        TempFile folder (tempFolder);
        TempFile link (lonelyLink);
        TempFile gone (scratch.jobTemp.getChildFile ("never-made"));
        TempFile empty { juce::File() };
    }
    EXPECT_FALSE (tempFolder.exists());
    EXPECT_FALSE (lonelyLink.isSymbolicLink());
    EXPECT_EQ (outside.getChildFile ("a.wav").loadFileAsString(), "sample");
    EXPECT_TRUE (log.sink().lines().empty());
}

TEST (PrivateTempFolder, JobThreadsAllSeeOneFolder)
{
    setJobTempFolder ({});
    std::vector<juce::File> seen (4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back ([&seen, t] {
            // The threads race on the first call, when the folder may not exist yet. Each writes
            // just its own element of a vector sized beforehand, so no lock is needed here.
            for (int i = 0; i < 100; ++i)
                seen[t] = jobTempFolder();
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& folder : seen)
        EXPECT_EQ (folder, seen.front());
    EXPECT_TRUE (seen.front().isDirectory());
    removeJobTempFolder();
}
