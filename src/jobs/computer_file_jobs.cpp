#include "jobs/computer_file_jobs.h"

namespace
{
bool prepareTransfer (FerrinJob& job, const juce::String& preparingMessage, juce::File& sourceFile, juce::File& destinationFile)
{
    const auto& task = *job.getTask();
    job.setStatus (FerrinTaskStatus::preparing, preparingMessage);

    sourceFile = computerFileFromPath (task.source.getFullPath());
    if (sourceFile == juce::File() || ! sourceFile.exists())
    {
        job.setStatus (FerrinTaskStatus::failed, "No real location to copy from");
        return false;
    }

    destinationFile = computerFileFromPath (task.destination.getFullPath());
    if (destinationFile == juce::File() || ! destinationFile.exists())
        return true;

    job.setStatus (FerrinTaskStatus::failed, "A file with the same name already exists in this directory");
    return false;
}

template <class Transfer>
bool runTransfer (FerrinJob& job, Transfer&& transfer)
{
    job.setStatus (FerrinTaskStatus::inProgress, {});
    job.setTaskProgress (0.0f);

    const bool succeeded = transfer();
    if (succeeded)
        job.setStatus (FerrinTaskStatus::done, {});
    else
        job.setStatus (FerrinTaskStatus::failed, "Failed to copy. File already exists");
    return succeeded;
}
} // namespace

ComputerToComputerFerrinJob::ComputerToComputerFerrinJob (std::shared_ptr<FerrinTask> t) : FerrinJob (std::move (t)) {}
ComputerToComputerFerrinJob::~ComputerToComputerFerrinJob() = default;

bool ComputerToComputerFerrinJob::prepare()
{
    return prepareTransfer (*this, "Preparing copy", sourceFile, destinationFile);
}

bool ComputerToComputerFerrinJob::doWork()
{
    succeeded = runTransfer (*this, [this] { return sourceFile.copyFileTo (destinationFile); });
    return succeeded;
}

ComputerToComputerMoveFerrinJob::ComputerToComputerMoveFerrinJob (std::shared_ptr<FerrinTask> t) : FerrinJob (std::move (t)) {}
ComputerToComputerMoveFerrinJob::~ComputerToComputerMoveFerrinJob() = default;

bool ComputerToComputerMoveFerrinJob::prepare()
{
    return prepareTransfer (*this, "Preparing move", sourceFile, destinationFile);
}

bool ComputerToComputerMoveFerrinJob::doWork()
{
    succeeded = runTransfer (*this, [this] { return sourceFile.moveFileTo (destinationFile); });
    return succeeded;
}
