#include "jobs/computer_file_jobs.h"

#include "jobs/job_input_file.h"

ComputerFileTransferJob::ComputerFileTransferJob (std::shared_ptr<FerrinTask> t, Transfer kind)
    : FerrinJob (std::move (t)), transfer (kind)
{
}

ComputerFileTransferJob::~ComputerFileTransferJob() = default;

bool ComputerFileTransferJob::prepare()
{
    setStatus (FerrinTaskStatus::preparing, transfer == Transfer::move ? "Preparing move" : "Preparing copy");

    sourceFile = computerFileFromPath (task->source.getFullPath());
    if (sourceFile == juce::File() || ! sourceFile.exists())
    {
        setStatus (FerrinTaskStatus::failed, "No real location to copy from");
        return false;
    }
    // A copy reads the file: a FIFO or a device file would block it for good. A move only renames.
    if (transfer == Transfer::copy && ! sourceFile.isDirectory())
        if (const auto refused = whyInputFileIsRefused (sourceFile); refused.isNotEmpty())
        {
            setStatus (FerrinTaskStatus::failed, refused);
            return false;
        }

    destinationFile = computerFileFromPath (task->destination.getFullPath());
    if (destinationFile == juce::File() || ! destinationFile.exists())
        return true;

    setStatus (FerrinTaskStatus::failed, "A file with the same name already exists in this directory");
    return false;
}

bool ComputerFileTransferJob::doWork()
{
    setStatus (FerrinTaskStatus::inProgress, {});
    setTaskProgress (0.0f);

    succeeded = transfer == Transfer::move ? sourceFile.moveFileTo (destinationFile) : sourceFile.copyFileTo (destinationFile);
    if (succeeded)
        setStatus (FerrinTaskStatus::done, {});
    else
        setStatus (FerrinTaskStatus::failed, "Failed to copy. File already exists");
    return succeeded;
}

ComputerToComputerFerrinJob::ComputerToComputerFerrinJob (std::shared_ptr<FerrinTask> t)
    : ComputerFileTransferJob (std::move (t), Transfer::copy)
{
}

ComputerToComputerMoveFerrinJob::ComputerToComputerMoveFerrinJob (std::shared_ptr<FerrinTask> t)
    : ComputerFileTransferJob (std::move (t), Transfer::move)
{
}
