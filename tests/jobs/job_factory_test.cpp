/*
 * Checks which job class is chosen for a task's kind and its two places, and that the factory
 * really builds that class. One table gives the expected class for every kind and pair of sides,
 * and a map ties each class value to its C++ type. The first test compares the choice alone with
 * the table. The last one walks the same table, creates a task and a job for each cell and looks
 * up the expected type in the map. A kind added to the table is thus covered by both.
 */
#include <map>
#include <typeindex>

#include <gtest/gtest.h>

#include "jobs/computer_audio_channel_jobs.h"
#include "jobs/computer_file_jobs.h"
#include "jobs/computer_to_machine_backup_job.h"
#include "jobs/computer_to_machine_copy_job.h"
#include "jobs/computer_to_machine_os_upgrade_job.h"
#include "jobs/computer_to_machine_sysex_job.h"
#include "jobs/job_factory.h"
#include "jobs/machine_data_slot_jobs.h"
#include "jobs/machine_delete_ferrin_job.h"
#include "jobs/machine_internal_move_ferrin_job.h"
#include "jobs/machine_to_computer_backup_job.h"
#include "jobs/machine_to_computer_copy_job.h"
#include "jobs/machine_to_computer_empty_folder_job.h"
#include "jobs/sample_download_job.h"
#include "jobs/sample_upload_job.h"
#include "testing/device_registry_stand_in.h"
#include "testing/job_runner.h"

namespace
{
using J = FerrinJobClass;

// Named source first, then destination. The values index KindRow::classes and the loops run from
// the first to the last, so the order here must match the columns of the table.
enum Sides
{
    computerToComputer,
    computerToDevice,
    deviceToComputer,
    deviceToDevice
};

Locurl placeOn (bool computer)
{
    // The first argument is the location: 1 is the computer and 5 a device. A device-to-device
    // pair therefore has the same device at both ends.
    return computer ? Locurl (1, "/tmp", "a.wav", false, 0) : Locurl (5, "/samples", "a.wav", false, 10);
}

// The whole table, one row per kind: the class for each pair of sides.
struct KindRow
{
    // A plain int, so that the table can also hold numbers such as 99 and -1, for which no class
    // may be chosen.
    int kind;
    J classes[4]; // indexed by Sides
};

// Kinds 0, 6 and 7 depend on both sides. Kind 2 looks only at the source: a device gives the
// delete job wherever the destination is, a computer gives none. Kind 3 has a job within the
// computer and for any device source, but none from computer to device. Kinds 8 to 15 give one
// class whatever the sides are.
const KindRow table[] = {
    { 0, { J::ComputerToComputerFerrinJob, J::ComputerToMachineCopyFerrinJob, J::MachineToComputerCopyFerrinJob, J::none } },
    { 1, { J::none, J::none, J::none, J::none } },
    { 2, { J::none, J::none, J::MachineDeleteFerrinJob, J::MachineDeleteFerrinJob } },
    { 3, { J::ComputerToComputerMoveFerrinJob, J::none, J::MachineInternalMoveFerrinJob, J::MachineInternalMoveFerrinJob } },
    { 4, { J::none, J::none, J::none, J::none } },
    { 5, { J::none, J::ComputerToMachineSysexFerrinJob, J::none, J::none } },
    { 6, { J::none, J::ComputerToMachineBackupFerrinJob, J::MachineToComputerBackupFerrinJob, J::none } },
    { 7, { J::none, J::ComputerToMachineSampleFerrinJob, J::MachineToComputerSampleFerrinJob, J::none } },
    { 8, { J::ComputerToMachineOSUpgradeFerrinJob, J::ComputerToMachineOSUpgradeFerrinJob, J::ComputerToMachineOSUpgradeFerrinJob, J::ComputerToMachineOSUpgradeFerrinJob } },
    { 9, { J::MachineToComputerEmptyFolderFerrinJob, J::MachineToComputerEmptyFolderFerrinJob, J::MachineToComputerEmptyFolderFerrinJob, J::MachineToComputerEmptyFolderFerrinJob } },
    { 10, { J::MachineCopyFerrinJob, J::MachineCopyFerrinJob, J::MachineCopyFerrinJob, J::MachineCopyFerrinJob } },
    { 11, { J::MachineClearFerrinJob, J::MachineClearFerrinJob, J::MachineClearFerrinJob, J::MachineClearFerrinJob } },
    { 12, { J::MachineMoveFerrinJob, J::MachineMoveFerrinJob, J::MachineMoveFerrinJob, J::MachineMoveFerrinJob } },
    { 13, { J::MachineSwapFerrinJob, J::MachineSwapFerrinJob, J::MachineSwapFerrinJob, J::MachineSwapFerrinJob } },
    { 14, { J::ComputerSplitAudioChannelsJob, J::ComputerSplitAudioChannelsJob, J::ComputerSplitAudioChannelsJob, J::ComputerSplitAudioChannelsJob } },
    { 15, { J::ComputerSumAudioChannelsJob, J::ComputerSumAudioChannelsJob, J::ComputerSumAudioChannelsJob, J::ComputerSumAudioChannelsJob } },
    { 16, { J::none, J::none, J::none, J::none } },
    { 99, { J::none, J::none, J::none, J::none } },
    { -1, { J::none, J::none, J::none, J::none } },
};

// The classes built so far; each job issue adds its own here as it turns its rows on.
const std::map<J, std::type_index> builtClasses {
    { J::ComputerToComputerFerrinJob, typeid (ComputerToComputerFerrinJob) },
    { J::MachineDeleteFerrinJob, typeid (MachineDeleteFerrinJob) },
    { J::MachineInternalMoveFerrinJob, typeid (MachineInternalMoveFerrinJob) },
    { J::ComputerToComputerMoveFerrinJob, typeid (ComputerToComputerMoveFerrinJob) },
    { J::ComputerToMachineCopyFerrinJob, typeid (ComputerToMachineCopyFerrinJob) },
    { J::MachineToComputerCopyFerrinJob, typeid (MachineToComputerCopyFerrinJob) },
    { J::MachineToComputerEmptyFolderFerrinJob, typeid (MachineToComputerEmptyFolderFerrinJob) },
    { J::ComputerToMachineBackupFerrinJob, typeid (ComputerToMachineBackupFerrinJob) },
    { J::MachineToComputerBackupFerrinJob, typeid (MachineToComputerBackupFerrinJob) },
    { J::ComputerToMachineSampleFerrinJob, typeid (ComputerToMachineSampleFerrinJob) },
    { J::MachineToComputerSampleFerrinJob, typeid (MachineToComputerSampleFerrinJob) },
    { J::MachineCopyFerrinJob, typeid (MachineCopyFerrinJob) },
    { J::MachineClearFerrinJob, typeid (MachineClearFerrinJob) },
    { J::MachineMoveFerrinJob, typeid (MachineMoveFerrinJob) },
    { J::MachineSwapFerrinJob, typeid (MachineSwapFerrinJob) },
    { J::ComputerToMachineSysexFerrinJob, typeid (ComputerToMachineSysexFerrinJob) },
    { J::ComputerToMachineOSUpgradeFerrinJob, typeid (ComputerToMachineOSUpgradeFerrinJob) },
    { J::ComputerSplitAudioChannelsJob, typeid (ComputerSplitAudioChannelsJob) },
    { J::ComputerSumAudioChannelsJob, typeid (ComputerSumAudioChannelsJob) },
};
} // namespace

TEST (JobFactory, ClassByKindAndSides)
{
    for (const auto& row : table)
        for (int sides = computerToComputer; sides <= deviceToDevice; ++sides)
        {
            // Splits the column number back into its two ends. Column 2, deviceToComputer, gives
            // false and true, so the source is placed on device 5 and the destination on the
            // computer.
            const bool fromComputer = sides == computerToComputer || sides == computerToDevice;
            const bool toComputer = sides == computerToComputer || sides == deviceToComputer;
            SCOPED_TRACE ("kind " + std::to_string (row.kind) + " sides " + std::to_string (sides));
            // For example, kind 3 in column 1 goes from location 1 to location 5 and must give
            // none.
            EXPECT_EQ (chooseJobClass (row.kind, placeOn (fromComputer), placeOn (toComputer)), row.classes[sides]);
        }
}

TEST (JobFactory, NoPlaceCountsAsADeviceSide)
{
    // Location 0, the destination of kinds that have none, is not the computer.
    EXPECT_EQ (chooseJobClass (FerrinTaskType::remove, placeOn (false), Locurl()), J::MachineDeleteFerrinJob);
    // An empty destination is treated like the computerToDevice column: a copy gets the class that
    // writes to a device, and a move gets none, as in the table.
    EXPECT_EQ (chooseJobClass (FerrinTaskType::copy, placeOn (true), Locurl()), J::ComputerToMachineCopyFerrinJob);
    EXPECT_EQ (chooseJobClass (FerrinTaskType::move, placeOn (true), Locurl()), J::none);
}

TEST (JobFactory, MakesTheBuiltClassesAndLeavesOtherTasksWaiting)
{
    // No device is registered, so creating a job must work without one. The registry is declared
    // outside the loops and outlives every job made from it.
    ferrin::testing::DeviceRegistryStandIn registry;
    for (const auto& row : table)
        for (int sides = computerToComputer; sides <= deviceToDevice; ++sides)
        {
            const bool fromComputer = sides == computerToComputer || sides == computerToDevice;
            const bool toComputer = sides == computerToComputer || sides == deviceToComputer;
            SCOPED_TRACE ("kind " + std::to_string (row.kind) + " sides " + std::to_string (sides));
            // Each cell needs a new task, because creating a job changes the task's status.
            const auto task = std::make_shared<FerrinTask> (row.kind, placeOn (fromComputer), placeOn (toComputer), 0, false,
                                                            false);
            const auto job = createJob (row.kind, task, registry);

            // Looked up by the class the table expects, not by the one the factory chose, so a
            // wrong choice shows up as a wrong type below.
            const auto built = builtClasses.find (row.classes[sides]);
            // The map has an entry for every class named in the table, so only cells with J::none
            // come here. A class added to the table but not to the map would be expected to give
            // no job.
            if (built == builtClasses.end())
            {
                EXPECT_EQ (job, nullptr);
                // The task is neither failed nor dropped: it keeps its first status, whose text
                // already reads "Waiting".
                EXPECT_EQ (task->status, FerrinTaskStatus::created);
                EXPECT_EQ (task->getStatusText(), "Waiting");
                continue;
            }
            ASSERT_NE (job, nullptr);
            // typeid on a reference to a polymorphic object gives the type it was created as,
            // which is what the map holds; on the pointer itself it would give the pointer's type.
            const auto& made = *job;
            EXPECT_EQ (std::type_index (typeid (made)), built->second);
            // The job must hold this very task and not a copy, or status changes would not reach
            // whoever else holds the task.
            EXPECT_EQ (job->getTask(), task);
            // Creating the job is what moves the task from created to waiting.
            EXPECT_EQ (task->status, FerrinTaskStatus::waiting);
        }
    // Delivers what was posted during the loops while the registry still exists, so that nothing
    // is left over for the next test.
    EXPECT_TRUE (ferrin::testing::deliverPostedMessages());
}
