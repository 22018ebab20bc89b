#include "jobs/machine_to_computer_empty_folder_job.h"

#include "jobs/device_folder_creation.h"
#include "jobs/local_file_names.h"
#include "state/path_strings.h"

std::pair<juce::String, juce::String> mergeDevicePath (const juce::String& folder, const juce::String& devicePart)
{
    const auto slash = devicePart.indexOfChar ('/');
    const auto firstComponent = slash < 0 ? devicePart : devicePart.substring (0, slash);
    if (folder.endsWith (firstComponent))
        return { folder, devicePart.substring (firstComponent.length()) };
    return { folder, devicePart };
}

MachineToComputerEmptyFolderFerrinJob::MachineToComputerEmptyFolderFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : FerrinJob (std::move (t)), registry (r)
{
}

MachineToComputerEmptyFolderFerrinJob::~MachineToComputerEmptyFolderFerrinJob() = default;

bool MachineToComputerEmptyFolderFerrinJob::prepare()
{
    if (task->getName().isEmpty())
    {
        setStatus (FerrinTaskStatus::failed, "No location data");
        return false;
    }
    setStatus (FerrinTaskStatus::preparing, "Preparing ferrin");

    // A folder copied from the computer needs no device unless it goes to one.
    const auto& deviceSide = task->destination.isComputer() ? task->source : task->destination;
    if (! deviceSide.isComputer())
    {
        device = registry.getDevice (deviceSide.location);
        if (device.expired())
        {
            setStatus (FerrinTaskStatus::failed, "Couldn't connect to device");
            return false;
        }
    }

    sourcePath = task->source.getFullPath();
    destinationPath = task->destination.getFullPath();
    if (! task->source.isDirectory)
    {
        setStatus (FerrinTaskStatus::done, {});
        return false;
    }

    if (! task->destination.isComputer())
    {
        destinationPath = removeTrailingSlash (destinationPath);
        return true;
    }

    // The copy planning names the folder itself (a place without a name, given by its own path):
    // it knows where the rest of the copied tree goes. A place with a name is a folder the user
    // chose, below which the device path is rebuilt.
    if (task->destination.name.isEmpty() || task->source.isComputer())
    {
        destinationPath = computerFileFromPath (destinationPath).getFullPathName();
    }
    else
    {
        const auto chosen = computerFileFromPath (destinationPath);
        const auto base = chosen.isDirectory() ? chosen : chosen.getParentDirectory();

        // Device names become computer path components only once they cannot climb out of `base`.
        const auto devicePart = localRelativePathFromDevice (sourcePath.substring (1));
        const auto [folder, remainder] = mergeDevicePath (base.getFullPathName(), devicePart);
        const auto relative = remainder.trimCharactersAtStart ("/");
        destinationPath = literalChildFile (juce::File (folder), relative).getFullPathName();
    }

    if (juce::File (destinationPath).exists())
    {
        setStatus (FerrinTaskStatus::failed, "File already exists at: " + destinationPath.quoted());
        return false;
    }
    return true;
}

bool MachineToComputerEmptyFolderFerrinJob::doWork()
{
    setStatus (FerrinTaskStatus::inProgress, {});
    setTaskProgress (0.0f);

    if (! task->destination.isComputer())
    {
        const auto target = device.lock();
        if (target == nullptr)
        {
            setStatus (FerrinTaskStatus::failed, "Device disconnected");
            return false;
        }
        // The file system the device's copies write to.
        const auto fileSystem = target->isFsFileWritingSupported() ? DeviceFileSystem::samples : DeviceFileSystem::raw;
        if (! (fileSystem == DeviceFileSystem::samples ? target->isFsCreateDirSupported() : target->isFsRawCreateDirSupported()))
        {
            setStatus (FerrinTaskStatus::failed, "The device cannot create folders");
            return false;
        }
        if (const auto failed = ensureDeviceFolder (*target, destinationPath, fileSystem); failed.isNotEmpty())
        {
            setStatus (FerrinTaskStatus::failed, failed);
            return false;
        }
    }
    else if (const auto created = juce::File (destinationPath).createDirectory(); created.failed())
    {
        setStatus (FerrinTaskStatus::failed, created.getErrorMessage());
        return false;
    }

    setTaskProgress (1.0f);
    setStatus (FerrinTaskStatus::done, "Created empty folder at: " + destinationPath);
    return true;
}
