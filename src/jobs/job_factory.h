#pragma once

#include <memory>

#include "jobs/ferrin_job.h"
#include "state/device_collection.h"

// Every job class the factory can choose.
enum class FerrinJobClass
{
    none,
    ComputerToComputerFerrinJob,
    ComputerToMachineCopyFerrinJob,
    MachineToComputerCopyFerrinJob,
    MachineDeleteFerrinJob,
    MachineInternalMoveFerrinJob,
    ComputerToComputerMoveFerrinJob,
    ComputerToMachineSysexFerrinJob,
    ComputerToMachineBackupFerrinJob,
    MachineToComputerBackupFerrinJob,
    ComputerToMachineSampleFerrinJob,
    MachineToComputerSampleFerrinJob,
    ComputerToMachineOSUpgradeFerrinJob,
    MachineToComputerEmptyFolderFerrinJob,
    MachineCopyFerrinJob,
    MachineClearFerrinJob,
    MachineMoveFerrinJob,
    MachineSwapFerrinJob,
    ComputerSplitAudioChannelsJob,
    ComputerSumAudioChannelsJob
};

// The class for a task kind and the sides of its source and destination ("computer": location 1;
// any other location is a device).
FerrinJobClass chooseJobClass (int kind, const Locurl& source, const Locurl& destination);

// The job for a queued task, or nothing when the combination makes no job (the task then stays in
// status -1 for good). Message thread. `registry` is handed to every job that talks to a device.
std::unique_ptr<FerrinJob> createJob (int kind, std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry);
