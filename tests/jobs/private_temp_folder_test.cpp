#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

#include "jobs/private_temp_folder.h"
#include "jobs/temp_file.h"
#include "scratch_folder.h"
#include "testing/log_capture.h"

namespace
{
mode_t modeOf (const juce::File& f)
{
    struct stat info
    {};
    lstat (f.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}
} // namespace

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
    EXPECT_NE (first->getFolder().getFileName(), "Ferrin-XXXXXX");

    // Opened to others or replaced by a link, it is no longer taken for private.
    chmod (first->getFolder().getFullPathName().toRawUTF8(), 0777);
    EXPECT_FALSE (first->isIntact());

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
    EXPECT_EQ (jobTempFolder(), own);

    ASSERT_TRUE (own.deleteRecursively (false));
    const auto remade = jobTempFolder();
    EXPECT_TRUE (remade.isDirectory());

    ScratchFolder scratch; // points the setting at a test folder
    EXPECT_EQ (jobTempFolder(), scratch.jobTemp);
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
    ASSERT_TRUE (juce::File::createSymbolicLink (scratch.jobTemp.getChildFile ("lctmp"), victim.getFullPathName(), false));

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
    ASSERT_TRUE (juce::File::createSymbolicLink (tempFolder.getChildFile ("link"), outside.getFullPathName(), false));
    const auto lonelyLink = scratch.jobTemp.getChildFile ("lonely");
    ASSERT_TRUE (juce::File::createSymbolicLink (lonelyLink, outside.getFullPathName(), false));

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
