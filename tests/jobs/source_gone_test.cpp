// A computer file deleted or moved away while its copy to a device waited in the queue: the row
// names the file and says it is gone, on either of the device's file systems, and nothing is sent.

#include <gtest/gtest.h>

#include "device_job_fixture.h"
#include "scratch_folder.h"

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
