// A backup whose slot listing the device refuses: the row fails with the slot and the reason, and
// no archive is written.

#include <gtest/gtest.h>

#include "backup_fixtures.h"
#include "device_job_fixture.h"
#include "scratch_folder.h"
#include "testing/command_ids.h"

// The slot and its samples are all in place on the simulator, so the refused listing is the one
// obstacle the backup meets.
TEST (BackupListingRefused, TheRowFailsAndNothingIsWritten)
{
    ferrin::testing::DeviceJobFixture f;
    namespace bf = backup_fixtures;
    bf::putSamples (f.sim, bf::threeSamples());
    f.sim.setSlot ("/projects", 5, ferrin::testing::SimulatedSlot { "Song", bf::payloadOf (5000, 5), bf::readWrite, true, bf::metadataNaming (bf::threeSamples()) });
    // The refusal holds for every occurrence, so asking again for the listing cannot let the job
    // through.
    f.sim.addFault (ferrin::testing::dataListCommand, ferrin::testing::Fault::refusal(), 1, ferrin::testing::FaultPlan::everyOccurrence);
    ScratchFolder scratch;
    const auto task = std::make_shared<FerrinTask> (FerrinTaskType::backup, Locurl (ferrin::testing::DeviceJobFixture::deviceIndex, "/projects/5", "", true, 0),
                                                    Locurl::fromFile (scratch.folder), 0, false, false);

    ASSERT_TRUE (f.run (task));

    EXPECT_EQ (task->getStatusText(), "Failed");
    EXPECT_EQ (task->getMessage(), "Could not list \"/projects/5\": the device refused to list it");
    // Looks at the whole scratch folder and not at one archive name, so a leftover under another
    // name fails the test too.
    EXPECT_EQ (bf::filesBelow (scratch.folder), "");
}
