#include "jobs/computer_file_jobs.h"

#include "jobs/job_input_file.h"

namespace
{
juce::String quotedPath (const juce::File& file)
{
    return file.getFullPathName().quoted();
}

// Why `folder` could not be made: a file in its place or in the place of a folder above it, or
// what the file system said.
juce::String whyFolderNotMade (const juce::File& folder, const juce::Result& created)
{
    for (auto f = folder; f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.exists() && ! f.isDirectory())
            return f == folder ? juce::String ("a file of that name is in the way") : "the file " + quotedPath (f) + " is in the way";
    return created.getErrorMessage();
}

// Why copying or moving `from` to `to` failed, as far as the file system tells afterwards.
juce::String whyTransferFailed (const juce::File& from, const juce::File& to)
{
    if (to.exists())
        return "File already exists";
    if (! from.exists())
        return quotedPath (from) + " is gone";
    const auto folder = to.getParentDirectory();
    if (! folder.isDirectory())
        return "The folder " + quotedPath (folder) + " does not exist";
    if (! folder.hasWriteAccess())
        return "The folder " + quotedPath (folder) + " cannot be written to";
    if (! from.isDirectory())
        if (juce::FileInputStream in (from); in.failedToOpen())
            return quotedPath (from) + " cannot be read: " + in.getStatus().getErrorMessage();
    if (! from.isDirectory() && folder.getBytesFreeOnVolume() < from.getSize())
        return "Not enough free space for " + juce::File::descriptionOfSizeInBytes (from.getSize()) + " in " + quotedPath (folder);
    return "The file system refused to write " + quotedPath (to);
}
} // namespace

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
        if (const auto refused = whyInputFileCannotBeRead (sourceFile); refused.isNotEmpty())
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

    // A folder copy rebuilds its tree: the folders that its files go into are made here.
    if (const auto folder = destinationFile.getParentDirectory(); ! folder.isDirectory())
        if (const auto created = folder.createDirectory(); created.failed())
        {
            setStatus (FerrinTaskStatus::failed, "Failed to copy. Could not create the folder " + quotedPath (folder) + ": " + whyFolderNotMade (folder, created));
            return false;
        }

    succeeded = transfer == Transfer::move ? sourceFile.moveFileTo (destinationFile) : sourceFile.copyFileTo (destinationFile);
    if (succeeded)
        setStatus (FerrinTaskStatus::done, {});
    else
        setStatus (FerrinTaskStatus::failed, "Failed to copy. " + whyTransferFailed (sourceFile, destinationFile));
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
