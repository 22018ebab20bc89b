#include "jobs/computer_to_machine_copy_job.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "device_api/audio_file_reader.h"
#include "device_api/device_charset.h"
#include "device_api/device_upload_plan.h"
#include "jobs/device_folder_creation.h"
#include "jobs/device_job_routines.h"
#include "jobs/family_extensions.h"
#include "jobs/job_input_file.h"
#include "jobs/safe_zip.h"
#include "state/path_strings.h"

namespace
{
constexpr int writeAttempts = 3;
const char* const unreadableSource = "Could not convert file to proper format.";

auto mainStorage()
{
    return static_cast<norvane::MidiRpcStorageSpaceRequest::StorageTypeId> (1);
}
} // namespace

juce::String computerToMachineDevicePath (const Locurl& source, const Locurl& destination)
{
    auto name = destination.name;
    if (name.containsChar ('.'))
        name = name.upToLastOccurrenceOf (".", false, false);

    const auto extension = getLowerCaseExtension (source.getFullPath());
    if (isPresetExtension (extension))
        name += extension;
    if (name.endsWith (".wav"))
        name = name.dropLastCharacters (4);

    return ensureTrailingSlash (destination.path) + name;
}

int64_t estimatedDeviceSampleBytes (double sampleRate, int64_t lengthInSamples, int channels)
{
    return 80 + static_cast<int64_t> (48000.0 / sampleRate * static_cast<double> (lengthInSamples) * 2.0 * channels);
}

ComputerToMachineCopyFerrinJob::ComputerToMachineCopyFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : FerrinJob (std::move (t)), registry (r)
{
}

ComputerToMachineCopyFerrinJob::~ComputerToMachineCopyFerrinJob() = default;

bool ComputerToMachineCopyFerrinJob::fail (const juce::String& message)
{
    setStatus (FerrinTaskStatus::failed, message);
    return false;
}

bool ComputerToMachineCopyFerrinJob::prepare()
{
    if (task->getName().isEmpty())
        return fail ("No location data");
    setStatus (FerrinTaskStatus::preparing, "Preparing ferrin");

    device = registry.getDevice (task->destination.location);
    if (device.expired())
        return fail ("Couldn't connect to device");

    sourcePath = task->source.getFullPath();
    devicePath = computerToMachineDevicePath (task->source, task->destination);
    return true;
}

bool ComputerToMachineCopyFerrinJob::doWork()
{
    if (task->stop.load())
        return fail ("Cancelled");

    setStatus (FerrinTaskStatus::inProgress, {});
    setTaskProgress (0.0f);

    // A FIFO or a device file named like a sample or a package would block the reader's open.
    const auto source = computerFileFromPath (sourcePath);
    if (isInputFileGone (source))
        return fail (sourceGone());
    // A link that leads nowhere or a file the user may not read says so, not that its format is wrong.
    if (const auto refused = whyInputFileCannotBeRead (source); refused.isNotEmpty())
        return fail (refused);

    const auto target = device.lock();
    if (target == nullptr)
        return fail ("Device disconnected");

    if (target->isFsFileWritingSupported())
    {
        norvane::MidiRpcFsSampleGetFileInfoFromPathV1Response::Data info {};
        const auto asked = target->fsGetFileInfoFromPath (toDeviceCharset (devicePath), info);
        // Without an answer the job cannot know what is there, and writing might replace it.
        if (! asked.ok)
            return fail (asked.error);
        if (info.ok != 0)
            return fail ("File already exists at: " + devicePath);
        return writeSample (*target);
    }

    if (target->isFsRawFileWritingSupported())
    {
        const auto withoutExtension = removeExtension (devicePath);
        norvane::MidiRpcFsRawGetFileInfoFromPathV1Response::Data info {};
        const auto asked = target->fsRawGetFileInfoFromPath (toDeviceCharset (withoutExtension + ".pt-snd"), info);
        if (! asked.ok)
            return fail (asked.error);
        if (info.ok != 0)
            return fail ("File already exists at: " + withoutExtension);
        return writeRaw (*target);
    }

    return fail ("Unknown filesystem");
}

juce::String ComputerToMachineCopyFerrinJob::sourceGone() const
{
    // Deleted or moved away while its copy waited in the queue: no format is at fault.
    return sourcePath.quoted() + " is gone: it was deleted or moved after the copy was queued";
}

bool ComputerToMachineCopyFerrinJob::hasRoomFor (norvane::midi_rpc::RpcDeviceIfc& target, int64_t bytes)
{
    if (! target.isStorageSpaceSupported())
        return true;
    norvane::MidiRpcStorageSpaceResponse::Data space {};
    if (! target.storageSpace (mainStorage(), space).ok)
        return true;
    if (static_cast<int64_t> (space.freeBytes) - bytes < 0)
        return fail ("+VAULT is full.");
    return true;
}

bool ComputerToMachineCopyFerrinJob::writeSample (norvane::midi_rpc::RpcDeviceIfc& target)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String unreadable;
    auto reader = createAudioFileReader (formats, juce::File (sourcePath), unreadable);
    if (unreadable.isNotEmpty())
        return fail (withReason ("Could not convert file to proper format", unreadable));
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return fail (computerFileFromPath (sourcePath).exists() ? juce::String (unreadableSource) : sourceGone());
    // Refused before the device is asked or changed: an empty sample could never be read back.
    if (const auto refused = norvane::midi_rpc::whyAudioCannotBeConverted (reader->sampleRate, reader->lengthInSamples); refused.isNotEmpty())
        return fail (withReason ("Could not convert file to proper format", refused));

    const int channels = juce::jmin (static_cast<int> (reader->numChannels), target.isStereoSupported() ? 2 : 1);
    const auto estimate = estimatedDeviceSampleBytes (reader->sampleRate, reader->lengthInSamples, channels);
    juce::AudioFormatReaderSource source (reader.release(), true);
    if (! hasRoomFor (target, estimate))
        return false;
    if (const auto missing = ensureDeviceFolder (target, task->destination.path, DeviceFileSystem::samples); missing.isNotEmpty())
        return fail (missing);

    const auto path = toDeviceCharset (devicePath);
    const auto progress = makeProgressCallback (*this);
    juce::String lastError;
    for (int attempt = 0; attempt < writeAttempts; ++attempt)
    {
        source.setNextReadPosition (0);
        const auto written = target.writeAudioFile (path, &source, progress);
        if (written.ok)
        {
            setStatus (FerrinTaskStatus::done, {});
            return true;
        }
        lastError = written.error;
        if (shouldStop())
            break; // a cancelled attempt is not tried again
    }
    return fail (refusalExplained (target, lastError, devicePath, DeviceFileSystem::samples));
}

juce::String ComputerToMachineCopyFerrinJob::refusalExplained (norvane::midi_rpc::RpcDeviceIfc& target, const juce::String& failure,
                                                               const juce::String& path, DeviceFileSystem fileSystem)
{
    // A cancel or a lost device explains itself; the device is asked nothing more then.
    if (shouldStop() || target.isDeviceLost() || target.isStopped())
        return failure;
    auto reason = whereTheDeviceTakesNoFile (target, path, fileSystem);
    // A refused open with nothing in the way: the device still holds the file open, for a transfer
    // cut off before the program learnt its handle.
    if (reason.isEmpty() && failure == "Device failed with operation")
        reason = "the device still has " + path + " open from an earlier transfer; unplug the device and plug it in again to free it";
    return withReason (failure, reason);
}

bool ComputerToMachineCopyFerrinJob::writeRaw (norvane::midi_rpc::RpcDeviceIfc& target)
{
    norvane::juce_tools::SafeZipArchive package { juce::File (sourcePath) };
    const auto rawPath = toDeviceCharset (removeExtension (devicePath) + ".pt-snd");
    const auto progress = makeProgressCallback (*this);
    bool written = false;

    for (int i = 0; i < package.getNumEntries(); ++i)
    {
        const auto* entry = package.getZipFile().getEntry (i);
        if (entry == nullptr || entry->filename == "manifest.json")
            continue;
        if (! hasRoomFor (target, entry->uncompressedSize))
            return false;
        if (written)
            continue; // only the first payload goes to the device

        // An entry that is not what the package declares (a damaged package) sends nothing.
        std::vector<uint8_t> bytes;
        if (const auto read = package.readEntry (i, bytes); read.failed())
            return fail (read.getErrorMessage());

        if (const auto missing = ensureDeviceFolder (target, task->destination.path, DeviceFileSystem::raw); missing.isNotEmpty())
            return fail (missing);

        juce::String lastError;
        for (int attempt = 0; attempt < writeAttempts && ! written; ++attempt)
        {
            const auto result = target.writeRawFile (rawPath, bytes, progress);
            written = result.ok;
            lastError = result.error;
            if (! written && shouldStop())
                break;
        }
        if (! written)
            return fail (refusalExplained (target, lastError, removeExtension (devicePath) + ".pt-snd", DeviceFileSystem::raw));
    }

    // A package the job cannot read, an empty one and one holding only its manifest all leave
    // nothing on the device: that is no success.
    if (! written)
        return fail (unreadableSource);
    setStatus (FerrinTaskStatus::done, {});
    return true;
}
