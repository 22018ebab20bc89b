#include "jobs/computer_to_machine_os_upgrade_job.h"

#include "base/file_name_kinds.h"
#include "base/log.h"
#include "jobs/destination_device.h"
#include "jobs/device_job_routines.h"
#include "jobs/job_input_file.h"
#include "jobs/os_image_checks.h"
#include "jobs/private_temp_folder.h"
#include "jobs/safe_zip.h"
#include "state/product_types.h"

namespace
{
constexpr int downloadBufferBytes = 32768;

constexpr const char* osUpgradeAbortedText = "OS Upgrade aborted";
constexpr const char* emptyOsImageText = "The OS image is empty";

bool isWebAddress (const juce::String& path)
{
    return path.startsWith ("http");
}
} // namespace

HttpDownloadLimits ComputerToMachineOSUpgradeFerrinJob::defaultLimits()
{
    // Images are tens of megabytes; the device refuses what it cannot hold anyway.
    HttpDownloadLimits l;
    l.maxBodyBytes = int64_t (128) << 20;
    return l;
}

ComputerToMachineOSUpgradeFerrinJob::ComputerToMachineOSUpgradeFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r,
                                                                          HttpDownloadLimits l)
    : FerrinJob (std::move (t)), registry (r), limits (l)
{
}

ComputerToMachineOSUpgradeFerrinJob::~ComputerToMachineOSUpgradeFerrinJob() = default;

bool ComputerToMachineOSUpgradeFerrinJob::prepare()
{
    device = prepareForDestinationDevice (*this, registry);
    {
        const auto locked = device.lock();
        if (locked == nullptr)
        {
            // Gone since it was found: the reason is the same.
            if (getStatus() != FerrinTaskStatus::failed)
                setStatus (FerrinTaskStatus::failed, "Couldn't connect to device");
            return false;
        }
        if (! locked->isOsUpgradeSupported())
        {
            setStatus (FerrinTaskStatus::failed, "No automatic OS Upgrade support on device");
            return false;
        }
    }

    imagePath = task->source.getFullPath();
    needsConfirm = task->osUpgradeNeedsConfirm;

    if (isWebAddress (imagePath))
    {
        if (const auto length = httpDeclaredLength (imagePath.toStdString(), limits, [this] { return shouldStop(); }))
            task->totalSize = static_cast<uint64_t> (*length);
        // A cancel during the request ends the job here rather than leaving it preparing.
        if (shouldStop())
        {
            setStatus (FerrinTaskStatus::failed, osUpgradeAbortedText);
            return false;
        }
    }
    return true;
}

bool ComputerToMachineOSUpgradeFerrinJob::doWork()
{
    const auto locked = startWorkOnDestinationDevice (*this, device);
    if (locked == nullptr)
        return false;

    const auto image = obtainImageFile();
    std::vector<uint8_t> bytes;
    if (image == juce::File() || ! loadImage (image, bytes))
    {
        removeTemporaryFiles();
        setStatus (FerrinTaskStatus::failed, shouldStop() ? juce::String (osUpgradeAbortedText) : imageFailure);
        return false;
    }
    // The bytes are in memory: nothing of the download or the extraction is needed any more.
    removeTemporaryFiles();

    // The device runs what it is sent: whatever door the file came through, only an OS image made
    // for this device goes, and a refusal leaves the device untouched.
    const auto productType = productTypeFromDeviceId (locked->getDeviceInfo().deviceId);
    if (const auto refusal = osImageRefusal (juce::MemoryBlock (bytes.data(), bytes.size()), productType); refusal.isNotEmpty())
    {
        ferrin::log::error ("Refused to send {} as the OS of a {}: {}", imagePath, productTypeName (productType), refusal);
        setStatus (FerrinTaskStatus::failed, refusal);
        return false;
    }

    result = locked->upgradeOs (bytes, makeProgressCallback (*this), needsConfirm);
    if (! result.ok)
    {
        // A cancel also ends the device call in flight, whose own text would speak of a thread.
        if (shouldStop())
        {
            ferrin::log::info ("OS upgrade stopped: {}", result.error);
            result.error = osUpgradeAbortedText;
        }
        setStatus (FerrinTaskStatus::failed, result.error);
        return false;
    }
    setStatus (FerrinTaskStatus::done, {});
    // The device restarts into its new system and is connected anew when it comes back.
    registry.removeChild();
    return true;
}

juce::File ComputerToMachineOSUpgradeFerrinJob::obtainImageFile()
{
    if (isWebAddress (imagePath))
    {
        const auto archive = downloadArchive();
        return archive == juce::File() ? juce::File() : imageFromArchive (archive, true);
    }

    const auto file = computerFileFromPath (imagePath);
    if (ferrin::file_kinds::isZipArchive (imagePath))
        return imageFromArchive (file, false);
    return file;
}

juce::File ComputerToMachineOSUpgradeFerrinJob::downloadArchive()
{
    const auto archive = freshJobTempFile ("osupdatetmp.zip");
    if (archive == juce::File())
    {
        ferrin::log::error ("DownloadTask could not be created");
        imageFailure = "Could not create a file for the download";
        return {};
    }
    downloadedArchive = std::make_unique<TempFile> (archive);

    HttpDownloadResult download;
    {
        juce::FileOutputStream out (archive, downloadBufferBytes);
        if (out.failedToOpen())
        {
            ferrin::log::error ("DownloadTask could not be created");
            imageFailure = "Could not create a file for the download";
            return {};
        }
        download = httpDownload (imagePath.toStdString(), out, limits, [this] { return shouldStop(); });
        out.flush();
        if (download.ok() && out.getStatus().failed())
            download = { HttpDownloadResult::Outcome::writeFailed, "Could not write " + archive.getFullPathName() };
    }

    if (download.ok())
        return archive;
    ferrin::log::error ("{}", download.reason);
    if (download.neverStarted())
    {
        ferrin::log::error ("DownloadTask could not be created");
        imageFailure = "Could not start the download: " + download.reason;
    }
    else
    {
        ferrin::log::error ("Download failed");
        imageFailure = "Download failed: " + download.reason;
    }
    return {};
}

juce::File ComputerToMachineOSUpgradeFerrinJob::imageFromArchive (const juce::File& archive, bool downloaded)
{
    norvane::juce_tools::SafeZipArchive zip (archive);
    if (! zip.isOk())
    {
        ferrin::log::error ("Refused the archive {}: {}", archive.getFullPathName(), zip.getStatus().getErrorMessage());
        imageFailure = zip.getStatus().getErrorMessage();
        return {};
    }

    juce::StringArray entryNames;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        entryNames.add (zip.getZipFile().getEntry (i)->filename);
    juce::String refusal;
    const auto index = osImageEntryIndex (entryNames, refusal);
    if (index < 0)
    {
        ferrin::log::error ("Error could not find a syx");
        imageFailure = downloaded ? refusal.replace ("The archive", "The downloaded archive") : refusal;
        return {};
    }

    // The entry is written under a name of the job's own, but an entry whose name would leave the
    // folder marks an archive made to attack whoever unpacks it.
    const auto entryName = zip.getZipFile().getEntry (index)->filename;
    if (const auto reason = norvane::juce_tools::refusedEntryNameReason (entryName); reason.isNotEmpty())
    {
        ferrin::log::error ("Refused the archive entry {}: {}", entryName, reason);
        imageFailure = "Refused the archive entry " + entryName.quoted() + ": " + reason;
        return {};
    }

    // A damaged entry (its size or CRC-32 not what the archive declares) never reaches the device.
    std::vector<uint8_t> bytes;
    if (const auto read = zip.readEntry (index, bytes, limits.maxBodyBytes); read.failed())
    {
        ferrin::log::error ("Could not read the OS image of {}: {}", archive.getFullPathName(), read.getErrorMessage());
        imageFailure = read.getErrorMessage();
        return {};
    }
    // Written out, no bytes would make no file at all.
    if (bytes.empty())
    {
        ferrin::log::error ("The OS image {} in {} is empty", entryName, archive.getFullPathName());
        imageFailure = emptyOsImageText;
        return {};
    }

    const auto target = freshJobTempFile ("osupdatetmp.syx");
    if (target != juce::File())
        extractedImage = std::make_unique<TempFile> (target);
    if (target == juce::File() || ! target.replaceWithData (bytes.data(), bytes.size()))
    {
        ferrin::log::error ("Could not write the OS image to {}", target.getFullPathName());
        imageFailure = "Could not write the OS image to the temporary folder";
        return {};
    }
    return target;
}

bool ComputerToMachineOSUpgradeFerrinJob::loadImage (const juce::File& image, std::vector<uint8_t>& bytes)
{
    // Refuses a FIFO, a device file and an image over the limit before opening it.
    if (const auto read = readInputFile (image, limits.maxBodyBytes, bytes, [this] { return shouldStop(); }); read.failed())
    {
        ferrin::log::error ("Could not read the OS image: {}", read.getErrorMessage());
        imageFailure = read.getErrorMessage();
        return false;
    }
    if (bytes.empty())
    {
        ferrin::log::error ("The OS image {} is empty", image.getFullPathName());
        imageFailure = emptyOsImageText;
        return false;
    }
    return true;
}

void ComputerToMachineOSUpgradeFerrinJob::removeTemporaryFiles()
{
    extractedImage.reset();
    downloadedArchive.reset();
}
