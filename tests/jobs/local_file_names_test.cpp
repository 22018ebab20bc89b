#include <gtest/gtest.h>

#include "jobs/local_file_names.h"
#include "jobs/sample_download_job.h"
#include "scratch_folder.h"

TEST (LocalFileNames, DeviceNamesCannotLeaveTheFolder)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "kick", "kick" }, { "a/b", "a_b" }, { "a\\b", "a_b" }, { ".", "_" }, { "..", "__" }, { "...", "___" }, { "../etc", ".._etc" }, { "a..b", "a..b" }, { ".hidden", ".hidden" }, { "tab\there", "tab_here" }, { juce::String::charToString (0x7F), "_" }, { "", "" }, { "~user", "~user" }, // kept: nonexistentFileIn keeps it inside the folder
    };
    for (const auto& [name, harmless] : cases)
        EXPECT_EQ (localNameFromDevice (name), harmless) << name;
}

TEST (LocalFileNames, SlotNamesForSavedSamples)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "kick/snare?", "kick_snare_" },
        { "", "untitled" },
        { "  \t ", "untitled" },
        { " PAD ", "PAD" },
        { " . ", "_" },
        { "?", "_" },
        { "A\\B", "A_B" },
    };
    for (const auto& [name, fileName] : cases)
        EXPECT_EQ (sampleFileNameForSlot (name), fileName) << name;
}

TEST (LocalFileNames, FreeFileNamesStayInTheFolderAndCountUp)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder;

    const auto home = nonexistentFileIn (folder, "~root", ".wav");
    EXPECT_EQ (home.getParentDirectory(), folder);
    EXPECT_EQ (home.getFileName(), "~root.wav");

    const auto first = nonexistentFileIn (folder, "kick", ".wav");
    EXPECT_EQ (first.getFileName(), "kick.wav");
    ASSERT_TRUE (first.create().wasOk());
    const auto second = nonexistentFileIn (folder, "kick", ".wav");
    EXPECT_EQ (second.getFileName(), "kick(2).wav");
    ASSERT_TRUE (second.create().wasOk());
    EXPECT_EQ (nonexistentFileIn (folder, "kick", ".wav").getFileName(), "kick(3).wav");
}

// A device path whose first part starts with "~" names a folder inside the download folder, not
// another user's home folder (juce::File::getChildFile reads "~root/x" as /root/x).
TEST (LocalFileNames, ADevicePathStartingWithTildeStaysBelowItsFolder)
{
    const juce::File folder ("/tmp/downloads");
    for (const auto* devicePath : { "/~root/.ssh/authorized_keys", "~/x.wav", "/~", "/samples/~a/b.wav" })
    {
        const auto file = literalChildFile (folder, localRelativePathFromDevice (devicePath));
        EXPECT_TRUE (file.isAChildOf (folder)) << devicePath << " -> " << file.getFullPathName();
    }
    EXPECT_EQ (literalChildFile (folder, localRelativePathFromDevice ("/~root/x.wav")).getFullPathName(), "/tmp/downloads/~root/x.wav");
    EXPECT_EQ (literalChildFile (folder, ""), folder);
}
