/*
 * Turns a queued task into the job object that carries it out, in two steps. chooseJobClass
 * decides from the task kind and from whether each side is the computer, and makes nothing itself.
 * createJob feeds it the task's own source and destination, constructs the class it names and
 * moves the task into it, adding the registry for the classes that work with a device. The class
 * enum is the link between the two, so a new class needs a case in both. A combination without a
 * job travels through as none and comes out as an empty pointer.
 */
#include "jobs/job_factory.h"

#include "base/thread_checks.h"
#include "jobs/computer_audio_channel_jobs.h"
#include "jobs/computer_file_jobs.h"
#include "jobs/computer_to_machine_backup_job.h"
#include "jobs/computer_to_machine_copy_job.h"
#include "jobs/computer_to_machine_os_upgrade_job.h"
#include "jobs/computer_to_machine_sysex_job.h"
#include "jobs/machine_data_slot_jobs.h"
#include "jobs/machine_delete_ferrin_job.h"
#include "jobs/machine_internal_move_ferrin_job.h"
#include "jobs/machine_to_computer_backup_job.h"
#include "jobs/machine_to_computer_copy_job.h"
#include "jobs/machine_to_computer_empty_folder_job.h"
#include "jobs/sample_download_job.h"
#include "jobs/sample_upload_job.h"

// `kind` is a plain int compared with the FerrinTaskType values, so a number outside them is legal
// input and ends in none.
FerrinJobClass chooseJobClass (int kind, const Locurl& source, const Locurl& destination)
{
    using C = FerrinJobClass;
    // Two devices are not told apart here: a copy from one device to another gives none, just as a
    // copy within one device does.
    const bool fromComputer = source.isComputer();
    const bool toComputer = destination.isComputer();

    switch (kind)
    {
        case FerrinTaskType::copy:
            if (fromComputer)
                return toComputer ? C::ComputerToComputerFerrinJob : C::ComputerToMachineCopyFerrinJob;
            return toComputer ? C::MachineToComputerCopyFerrinJob : C::none;
        // The source alone decides; the destination is not looked at.
        case FerrinTaskType::remove:
            return fromComputer ? C::none : C::MachineDeleteFerrinJob;
        // A source on a device settles the class without a look at the destination. The
        // destination counts only for a source on the computer, where a move to a device gives
        // none.
        case FerrinTaskType::move:
            if (! fromComputer)
                return C::MachineInternalMoveFerrinJob;
            return toComputer ? C::ComputerToComputerMoveFerrinJob : C::none;
        case FerrinTaskType::sysex:
            return fromComputer && ! toComputer ? C::ComputerToMachineSysexFerrinJob : C::none;
        // Unequal sides mean that exactly one is the computer, so the source alone then tells the
        // direction. Two computer sides or two device sides give none; the sample kind below
        // follows the same rule.
        case FerrinTaskType::backup:
            if (fromComputer != toComputer)
                return fromComputer ? C::ComputerToMachineBackupFerrinJob : C::MachineToComputerBackupFerrinJob;
            return C::none;
        case FerrinTaskType::sample:
            if (fromComputer != toComputer)
                return fromComputer ? C::ComputerToMachineSampleFerrinJob : C::MachineToComputerSampleFerrinJob;
            return C::none;
        // From here on the kind alone fixes the class. Neither side is checked, so these jobs
        // cannot rely on this function for where their source or destination lies.
        case FerrinTaskType::osUpgrade: return C::ComputerToMachineOSUpgradeFerrinJob;
        case FerrinTaskType::emptyFolder: return C::MachineToComputerEmptyFolderFerrinJob;
        case FerrinTaskType::dataCopy: return C::MachineCopyFerrinJob;
        case FerrinTaskType::dataClear: return C::MachineClearFerrinJob;
        case FerrinTaskType::dataMove: return C::MachineMoveFerrinJob;
        case FerrinTaskType::dataSwap: return C::MachineSwapFerrinJob;
        case FerrinTaskType::splitChannels: return C::ComputerSplitAudioChannelsJob;
        case FerrinTaskType::sumChannels: return C::ComputerSumAudioChannelsJob;
        default: return C::none; // reserved kinds 1 and 4, and unknown values
    }
}

// `task` must not be null, as it is dereferenced to make the choice. When no job is made, the
// reference passed in is dropped on return, so a caller that keeps the task listed needs a
// reference of its own.
std::unique_ptr<FerrinJob> createJob (int kind, std::shared_ptr<FerrinTask> task, DeviceCollectionIfc& registry)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The choice is complete before a case runs, so the references into the task are out of use by
    // the time a case moves the pointer away. A copy from the computer to a device, for example,
    // comes back as ComputerToMachineCopyFerrinJob and is built with the registry.
    switch (chooseJobClass (kind, task->source, task->destination))
    {
        // Gets no registry, and neither do the move within the computer and the two audio channel
        // jobs below.
        case FerrinJobClass::ComputerToComputerFerrinJob: return std::make_unique<ComputerToComputerFerrinJob> (std::move (task));
        case FerrinJobClass::ComputerToMachineCopyFerrinJob: return std::make_unique<ComputerToMachineCopyFerrinJob> (std::move (task), registry);
        case FerrinJobClass::MachineToComputerCopyFerrinJob: return std::make_unique<MachineToComputerCopyFerrinJob> (std::move (task), registry);
        case FerrinJobClass::ComputerToComputerMoveFerrinJob:
            return std::make_unique<ComputerToComputerMoveFerrinJob> (std::move (task));
        case FerrinJobClass::MachineToComputerEmptyFolderFerrinJob:
            return std::make_unique<MachineToComputerEmptyFolderFerrinJob> (std::move (task), registry);
        case FerrinJobClass::ComputerToMachineBackupFerrinJob: return std::make_unique<ComputerToMachineBackupFerrinJob> (std::move (task), registry);
        case FerrinJobClass::MachineToComputerBackupFerrinJob: return std::make_unique<MachineToComputerBackupFerrinJob> (std::move (task), registry);
        case FerrinJobClass::ComputerToMachineSampleFerrinJob: return std::make_unique<ComputerToMachineSampleFerrinJob> (std::move (task), registry);
        case FerrinJobClass::MachineToComputerSampleFerrinJob: return std::make_unique<MachineToComputerSampleFerrinJob> (std::move (task), registry);
        case FerrinJobClass::MachineDeleteFerrinJob: return std::make_unique<MachineDeleteFerrinJob> (std::move (task), registry);
        case FerrinJobClass::MachineInternalMoveFerrinJob: return std::make_unique<MachineInternalMoveFerrinJob> (std::move (task), registry);
        case FerrinJobClass::MachineCopyFerrinJob: return std::make_unique<MachineCopyFerrinJob> (std::move (task), registry);
        case FerrinJobClass::MachineClearFerrinJob: return std::make_unique<MachineClearFerrinJob> (std::move (task), registry);
        case FerrinJobClass::MachineMoveFerrinJob: return std::make_unique<MachineMoveFerrinJob> (std::move (task), registry);
        case FerrinJobClass::MachineSwapFerrinJob: return std::make_unique<MachineSwapFerrinJob> (std::move (task), registry);
        case FerrinJobClass::ComputerToMachineSysexFerrinJob: return std::make_unique<ComputerToMachineSysexFerrinJob> (std::move (task), registry);
        case FerrinJobClass::ComputerToMachineOSUpgradeFerrinJob: return std::make_unique<ComputerToMachineOSUpgradeFerrinJob> (std::move (task), registry);
        case FerrinJobClass::ComputerSplitAudioChannelsJob: return std::make_unique<ComputerSplitAudioChannelsJob> (std::move (task));
        case FerrinJobClass::ComputerSumAudioChannelsJob: return std::make_unique<ComputerSumAudioChannelsJob> (std::move (task));
        // The device-side classes are made here, with the registry, as each of them is built; until
        // then their tasks get no job and stay listed as waiting.
        default: return {};
    }
}
