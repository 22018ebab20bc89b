#include "jobs/machine_to_computer_copy_job.h"

#include "device_api/device_charset.h"
#include "device_api/sample_wav_file.h"
#include "jobs/device_job_routines.h"
#include "jobs/disk_write_failure.h"
#include "jobs/local_file_names.h"
#include "jobs/manifest_archive.h"
#include "jobs/private_temp_folder.h"
#include "state/path_strings.h"

namespace
{
constexpr int verifyAttempts = 3;

bool isSoundFileExtension (const juce::String& lowerCaseExtension)
{
    return lowerCaseExtension == ".pt-snd";
}
} // namespace

juce::String machineToComputerFileName (const Locurl& source, const Locurl& destination)
{
    if (isSoundFileExtension (getLowerCaseExtension (source.getFullPath())))
    {
        const auto name = localNameFromDevice (removeExtension (source.name));
        return (name.isEmpty() ? juce::String ("_") : name) + ".ptpst";
    }

    // A destination without a name (the root of a file system) is named after the source.
    auto name = localNameFromDevice (destination.name.isNotEmpty() ? destination.name : source.name);
    if (name.isEmpty())
        name = "_";
    if (! name.endsWith (".wav"))
        name += ".wav";
    return name;
}

MachineToComputerCopyFerrinJob::MachineToComputerCopyFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : FerrinJob (std::move (t)), registry (r)
{
}

MachineToComputerCopyFerrinJob::~MachineToComputerCopyFerrinJob() = default;

bool MachineToComputerCopyFerrinJob::fail (const juce::String& message)
{
    setStatus (FerrinTaskStatus::failed, message);
    return false;
}

bool MachineToComputerCopyFerrinJob::prepare()
{
    if (task->getName().isEmpty())
        return fail ("No location data");
    setStatus (FerrinTaskStatus::preparing, "Preparing ferrin");

    device = registry.getDevice (task->source.location);
    if (device.expired())
        return fail ("Couldn't connect to device");

    sourcePath = task->source.getFullPath();
    destinationPath = task->destination.getFullPath();
    if (task->source.isDirectory)
    {
        setStatus (FerrinTaskStatus::done, {});
        return false;
    }

    // The folder is the destination's own path rather than the parent of its full path: a name
    // holding "/" or ".." cannot then move the file elsewhere.
    const auto folder = computerFileFromPath (task->destination.name.isNotEmpty() ? task->destination.path
                                                                                  : destinationPath);
    destinationPath = literalChildFile (folder, machineToComputerFileName (task->source, task->destination)).getFullPathName();

    if (juce::File (destinationPath).exists())
        return fail ("File already exists at: " + destinationPath.quoted());
    return true;
}

bool MachineToComputerCopyFerrinJob::doWork()
{
    setStatus (FerrinTaskStatus::inProgress, {});
    setTaskProgress (0.0f);

    const auto source = device.lock();
    if (source == nullptr)
        return fail ("Device disconnected");
    if (source->isFsFileReadingSupported())
        return readSample (*source);
    if (source->isFsRawFileReadingSupported())
        return readRaw (*source);
    return fail ("No file reading services not supported by device");
}

bool MachineToComputerCopyFerrinJob::readSample (norvane::midi_rpc::RpcDeviceIfc& source)
{
    const juce::File output (destinationPath);
    const auto progress = makeProgressCallback (*this);
    // What stops the file being written (a name too long, a read-only folder, a disk without room
    // for the sample the device lists) is told before the device is read, not after the whole read.
    if (const auto blocked = whyFileCannotBeWritten (output, static_cast<juce::int64> (task->source.size)); blocked.isNotEmpty())
        return fail (blocked);

    for (int attempt = 0; attempt < verifyAttempts; ++attempt)
    {
        if (output.existsAsFile())
            return fail ("File already exists");
        if (! output.getParentDirectory().exists())
            output.getParentDirectory().createDirectory();

        std::vector<int16_t> samples;
        bool stereo = false;
        int frames = 0, sampleRate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
        const auto read = source.readSampleAudio (toDeviceCharset (sourcePath), samples, stereo, frames, sampleRate, loopType,
                                                  loopStart, loopEnd, progress);
        if (! read.ok)
            return fail (read.error);

        const auto expected = static_cast<size_t> (juce::jmax (0, frames)) * (stereo ? 2u : 1u);
        if (samples.size() != expected)
            return fail ("Incomplete data read from device");

        // At the rate the device gives: the verification below converts the file to the device's
        // format, and a WAV at another rate would be resampled and never match.
        const auto wav = norvane::midi_rpc::writeSampleToTempWavFile (output, samples, stereo, loopType, loopStart, loopEnd, sampleRate);
        if (! wav.ok)
            return fail (wav.error);

        if (const auto listed = findSampleHashAndSize (source, sourcePath))
        {
            if (source.checkIfFileMatchesHashAndSize (destinationPath, listed->first, listed->second))
            {
                setStatus (FerrinTaskStatus::done, {});
                return true;
            }
            setStatus (FerrinTaskStatus::inProgress, "Could not verify sample, retrying.");
        }
        else
        {
            setStatus (FerrinTaskStatus::inProgress, "Could not read sample, retrying.");
        }
        output.deleteFile();
        if (shouldStop())
            return fail ("Cancelled");
    }
    return fail ("Could not verify sample 3 times. Aborting.");
}

bool MachineToComputerCopyFerrinJob::readRaw (norvane::midi_rpc::RpcDeviceIfc& source)
{
    if (const auto blocked = whyFileCannotBeWritten (juce::File (destinationPath).withFileExtension (".ptpst"), static_cast<juce::int64> (task->source.size));
        blocked.isNotEmpty())
        return fail (blocked);
    std::vector<uint8_t> bytes;
    const auto read = source.readRawFile (toDeviceCharset (sourcePath), bytes, makeProgressCallback (*this));
    if (! read.ok)
        return fail (read.error);

    const juce::File output = juce::File (destinationPath).withFileExtension (".ptpst");
    const auto payloadName = juce::File (destinationPath).getFileNameWithoutExtension();

    norvane::cloud::model::Container container;
    container.FormatVersion = "1.0";
    container.FileType = "Sound";
    container.ProductType = { static_cast<int> (source.getDeviceInfo().deviceId) };
    container.Payload = payloadName.toStdString();

    // The payload waits in the private temporary folder, where nobody else can plant a file.
    const auto tempFolder = jobTempFolder();
    if (tempFolder == juce::File())
        return fail ("Couldn't create file.");
    auto payload = std::make_unique<TempFile> (nonexistentFileIn (tempFolder, payloadName, {}));
    {
        juce::FileOutputStream stream (payload->getFile(), 32768);
        if (! stream.openedOk() || (! bytes.empty() && ! stream.write (bytes.data(), bytes.size())))
            return fail ("Couldn't create file.");
        stream.flush();
        if (stream.getStatus().failed())
            return fail ("Couldn't create file.");
    }

    if (output.existsAsFile())
        return fail ("File already exists");
    if (! output.getParentDirectory().exists())
        output.getParentDirectory().createDirectory();

    // The entry carries the Payload's name, not the temporary file's, which is numbered on a
    // clash: a restore looks the payload up by the manifest's name.
    ArchiveEntries entries;
    entries.emplace_back (payloadName, std::move (payload));
    if (! writeManifestArchive (output.getFullPathName().toStdString(), container, entries, nullptr))
        return fail ("Couldn't create file.");

    setStatus (FerrinTaskStatus::done, {});
    return true;
}
