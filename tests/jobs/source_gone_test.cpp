// A computer file deleted or moved away while its copy to a device waited in the queue: the row
// names the file and says it is gone, on either of the device's file systems, and nothing is sent.
// One that is there but cannot be read says why.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "device_job_fixture.h"
#include "scratch_folder.h"
#include "testing/audio_fixtures.h"
#include "testing/unprivileged_scope.h"

using ferrin::testing::DeviceJobFixture;
using ferrin::testing::onDevice;
using ferrin::testing::withoutCommands;

TEST (SourceGone, ACopyWhoseFileWentAwaySaysItIsGone)
{
    const struct
    {
        const char* name;
        ferrin::testing::SimulatorConfig config;
        const char* file;
    } cases[] = {
        { "a sample to the sample file system", {}, "kick.wav" },
        { "a package to the raw file system", withoutCommands ({ 0x40, 0x46, 0x41 }), "Bass.ptpst" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto file = scratch / c.file;
        ASSERT_TRUE (file.replaceWithText ("queued, then deleted"));
        DeviceJobFixture f (c.config);
        const auto task = DeviceJobFixture::makeTask (FerrinTaskType::copy, Locurl::fromFile (file), onDevice ("/samples", c.file, true));
        ASSERT_TRUE (file.deleteFile());

        ASSERT_TRUE (f.run (task));

        EXPECT_EQ (task->getStatusText(), "Failed");
        EXPECT_EQ (task->getMessage(), file.getFullPathName().quoted() + " is gone: it was deleted or moved after the copy was queued");
        EXPECT_TRUE (f.lines().empty());
    }
}

// A source that is there but cannot be read says why, never that it is gone or that its format is
// wrong: a link that leads nowhere, links that lead round in a circle, a file the user may not read.
TEST (SourceGone, ASourceThatCannotBeReadSaysWhy)
{
    ScratchFolder scratch;
    ASSERT_EQ (::chmod (scratch.folder.getFullPathName().toRawUTF8(), 0755), 0);
    const auto dangling = scratch / "dangling.wav";
    const auto loop = scratch / "loop.wav";
    const auto locked = scratch / "locked.wav";
    ASSERT_EQ (::symlink ("nothing here.wav", dangling.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("loop.wav", loop.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (ferrin::testing::writeWavFile (locked, ferrin::testing::makeAudio (1, 100, [] (int, int) { return 0.1f; }), 48000.0, 16));
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    const struct
    {
        juce::File file;
        juce::String message;
    } cases[] = {
        { dangling, dangling.getFullPathName().quoted() + " is a link that leads nowhere" },
        { loop, loop.getFullPathName().quoted() + " is a link that leads nowhere: its links lead round in a circle" },
        { locked, "The file " + locked.getFullPathName() + " cannot be read: Permission denied" },
    };
    DeviceJobFixture f;
    ferrin::testing::UnprivilegedScope asUser;
    if (! asUser.isActive())
        GTEST_SKIP() << asUser.whyInactive();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto task = DeviceJobFixture::makeTask (FerrinTaskType::copy, Locurl::fromFile (c.file), onDevice ("/samples", c.file.getFileName(), true));
        ASSERT_TRUE (f.run (task));
        EXPECT_EQ (task->getStatusText(), "Failed");
        EXPECT_EQ (task->getMessage(), c.message);
        EXPECT_TRUE (f.lines().empty());
    }
}
