/*
 * Sends a backup archive from the computer to a device: the chosen samples first, then the payload
 * that goes to the destination path. prepare() looks the device up and checks that the destination
 * is free; doWork() relies on that device, reads the manifest, lets the user choose samples and
 * checks the space before anything is written. writeSamples either passes over a sample or ends
 * the job, and a job it ends writes no payload. The samples that were renamed or found no free
 * name are collected on the way and told in the final status.
 */
#include "jobs/computer_to_machine_backup_job.h"

#include <limits>

#include "base/log.h"
#include "base/utf8_text.h"
#include "device_api/audio_file_reader.h"
#include "device_api/device_charset.h"
#include "device_api/device_sample_format.h"
#include "device_api/device_upload_plan.h"
#include "jobs/device_folder_creation.h"
#include "jobs/device_job_routines.h"
#include "jobs/device_payload.h"
#include "jobs/manifest_archive.h"
#include "jobs/safe_zip.h"
#include "state/path_strings.h"

namespace
{
constexpr int maxPayloadAttempts = 3;
const auto sampleStorage = static_cast<norvane::MidiRpcStorageSpaceRequest::StorageTypeId> (1);

// Why the audio of `reader`, as the device would store it, is more than the device takes; empty
// when it fits. Decided from the header alone.
juce::String whySampleDoesNotFitDevice (const juce::AudioFormatReader& reader, bool stereoSupported)
{
    using namespace norvane::midi_rpc;
    const auto loop = readSampleLoop (reader.metadataValues, reader.lengthInSamples);
    DeviceUploadPlan plan;
    if (const auto planned = planDeviceUpload (reader.sampleRate, reader.lengthInSamples, loop, plan); ! planned.ok)
        return planned.error;
    // A source with more than two channels counts as stereo too, and a mono-only device is
    // measured as mono whatever the source holds.
    const bool stereo = stereoSupported && reader.numChannels > 1;
    int64_t bytes = 0;
    if (const auto shape = checkDeviceSampleShape (plan.numSamples, stereo, plan.sampleRate, bytes); ! shape.ok)
    {
        // Each sample point takes two bytes per channel: 100000 stereo points need 400000 bytes.
        // Widening before the multiplication keeps a long file from overflowing the number shown.
        const auto needed = static_cast<juce::int64> (plan.numSamples) * (stereo ? 4 : 2);
        return shape.error + " (" + juce::String (needed) + " bytes of audio on the device, which takes at most " + juce::String (maxDeviceSampleDataBytes)
            + ")";
    }
    return {};
}

// The (hash, size) the archive's manifest gives for the sample entry `fileName`, as the device lists it.
std::optional<std::pair<uint32_t, uint32_t>> contentOf (const norvane::cloud::model::Container& container, const juce::String& fileName)
{
    if (! container.Samples.has_value())
        return std::nullopt;
    for (const auto& sample : *container.Samples)
        if (archiveText (sample.FileName) == fileName)
        {
            const auto hash = norvane::cloud::model::parseSampleHash (sample.Hash);
            // The size is checked before the cast, which would otherwise wrap: 4294967296 would
            // become 0 and describe some other content.
            if (! hash.has_value() || sample.FileSize < 0 || sample.FileSize > std::numeric_limits<uint32_t>::max())
                return std::nullopt;
            return std::make_pair (*hash, static_cast<uint32_t> (sample.FileSize));
        }
    return std::nullopt;
}
} // namespace

// Both paths are copied from the task here, with the destination's trailing slash removed. The
// registry is kept by reference, so it has to outlive the job.
ComputerToMachineBackupFerrinJob::ComputerToMachineBackupFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : FerrinJob (std::move (t)),
      deviceIndex (task->destination.location),
      sourcePath (task->source.getFullPath()),
      destinationPath (removeTrailingSlash (task->destination.getFullPath())),
      registry (r)
{
    setStatus (FerrinTaskStatus::waiting, {});
}

ComputerToMachineBackupFerrinJob::~ComputerToMachineBackupFerrinJob() = default;

bool ComputerToMachineBackupFerrinJob::prepare()
{
    setStatus (FerrinTaskStatus::preparing, "Preparing ferrin");
    // `device` is a weak reference: holding it does not keep an unplugged device alive, so each
    // use has to lock it and handle null.
    device = registry.getDevice (deviceIndex);
    if (device.expired())
    {
        setStatus (FerrinTaskStatus::failed, "Couldn't connect to device");
        return false;
    }
    // Clamped at zero because a negative size would turn into a huge unsigned total.
    task->totalSize = static_cast<uint64_t> (juce::jmax<juce::int64> (0, computerFileFromPath (sourcePath).getSize()));

    // The device can go between the expired() test and this lock, so the locked pointer is tested
    // again.
    auto d = device.lock();
    if (d == nullptr)
    {
        setStatus (FerrinTaskStatus::failed, "Device disconnected");
        return false;
    }

    // Checked while preparing, so that an occupied destination fails the job before the archive is
    // opened or the user is asked anything.
    if (const auto why = whyDataSlotIsNotFree (*d, destinationPath); why.isNotEmpty())
    {
        setStatus (FerrinTaskStatus::failed, why);
        return false;
    }
    return true;
}

bool ComputerToMachineBackupFerrinJob::doWork()
{
    setStatus (FerrinTaskStatus::inProgress, {});
    setTaskProgress (0.0f);

    const auto file = sourcePath.isEmpty() ? juce::File() : computerFileFromPath (sourcePath);
    if (file == juce::File() || ! file.existsAsFile())
    {
        setStatus (FerrinTaskStatus::failed, "Couldn't find file to send: " + sourcePath);
        return false;
    }

    // Owns the zip file that `zip` refers to, and with it the entries used below, so it has to
    // stay in scope until the payload is written.
    norvane::juce_tools::SafeZipArchive archive (file);
    if (! archive.isOk())
    {
        ferrin::log::error ("Refused the archive {}: {}", sourcePath, archive.getStatus().getErrorMessage());
        setStatus (FerrinTaskStatus::failed, "Could not read the archive: " + archive.getStatus().getErrorMessage());
        return false;
    }
    auto& zip = archive.getZipFile();

    const auto manifest = readManifest (archive);
    if (manifest.isVoid())
    {
        setStatus (FerrinTaskStatus::failed, "Could not access manifest.");
        return false;
    }
    // Spares the user a choice of samples for a device that has already gone.
    if (device.expired())
    {
        setStatus (FerrinTaskStatus::failed, "Device disconnected");
        return false;
    }

    const auto container = norvane::cloud::model::parseContainer (manifest);
    // An archive whose manifest has no sample list skips the choice; `selection` then stays unset
    // and only the payload is sent.
    if (container.Samples.has_value())
    {
        // The device is not held while the user decides: an unplugged one may go meanwhile.
        selector = std::make_unique<BackupSamplesSelector> ([this] { return shouldStop(); });
        selection.reset();
        selector->getSamplesToSend (container, registry, deviceIndex, false, selection);
        // No value means the user cancelled. An empty list is a valid choice: it needs no space,
        // and the job goes on to the payload.
        if (! selection.has_value())
        {
            setStatus (FerrinTaskStatus::failed, "Canceled sending.");
            return false;
        }

        uint64_t needed = 0;
        for (const auto& sample : *selection)
            needed += sample.size;
        // The space check is a courtesy: a device that does not support the query, or fails to
        // answer it, does not stop the job. `needed` counts every selected sample, including those
        // the device may turn out to hold already. The lock ends with this block.
        if (auto d = device.lock(); d != nullptr && d->isStorageSpaceSupported())
        {
            norvane::MidiRpcStorageSpaceResponse::Data space;
            if (d->storageSpace (sampleStorage, space).ok && space.freeBytes < needed)
            {
                setStatus (FerrinTaskStatus::failed, "+VAULT is full.");
                return false;
            }
        }
    }

    if (shouldExit())
    {
        // A cancelled task says so; at shutdown nobody looks.
        if (task->stop.load())
            setStatus (FerrinTaskStatus::failed, "Canceled sending.");
        return false;
    }

    // From here the device is held until doWork() returns, which is what lets writeSamples and
    // writePayload take it as a plain reference.
    auto d = device.lock();
    if (d == nullptr)
    {
        setStatus (FerrinTaskStatus::failed, "Device disconnected");
        return false;
    }

    // Samples go before the payload, so a failure here leaves the destination path unwritten. The
    // callee has already set the failed status.
    if (selection.has_value() && ! writeSamples (*d, container, archive, *selection))
        return false;

    const auto payloadName = validText (container.Payload);
    // The lookup is case-sensitive (false means not ignoring case), as it is for the samples.
    const auto payloadIndex = zip.getIndexOfFileName (payloadName, false);
    if (payloadIndex < 0)
    {
        setStatus (FerrinTaskStatus::failed, "Couldn't find payload: " + payloadName);
        return false;
    }
    if (! writePayload (*d, archive, *zip.getEntry (payloadIndex)))
        return false;

    setStatus (FerrinTaskStatus::done, doneText());
    setTaskProgress (1.0f);
    return true;
}

// Passes over one sample without failing the job: the status stays in progress with the reason
// only in the log. The name is not added to notSent, so doneText() does not mention it.
void ComputerToMachineBackupFerrinJob::skipSample (const juce::String& name, const char* reason)
{
    ferrin::log::error ("Couldn't send sample {}: {}", name, reason);
    setStatus (FerrinTaskStatus::inProgress, "Couldn't send: " + name + ". Skipping.");
}

// Sends the chosen samples in order. Returning false means the job is over and its failed status
// is set; `continue` passes over a single sample. True therefore means that nothing fatal
// happened, not that each sample was written.
bool ComputerToMachineBackupFerrinJob::writeSamples (norvane::midi_rpc::RpcDeviceIfc& d, const norvane::cloud::model::Container& container,
                                                     norvane::juce_tools::SafeZipArchive& archive,
                                                     const std::vector<ImportProjectsWithSamplesComponent::SelectedSample>& samples)
{
    auto& zip = archive.getZipFile();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Folders made (or found) for earlier samples of this restore.
    juce::StringArray foldersThere;

    for (const auto& sample : samples)
    {
        const auto index = zip.getIndexOfFileName (sample.fileName, false);
        if (index < 0)
        {
            ferrin::log::error ("Couldn't find sample to send: {}", sample.fileName);
            setStatus (FerrinTaskStatus::inProgress, "Couldn't send: " + sample.fileName + ". Skipping.");
            continue;
        }

        // The entry is read as the device takes it, never held whole: its header first, so that a
        // sample the device cannot take is refused before its audio is read.
        std::unique_ptr<juce::InputStream> stream;
        if (const auto opened = archive.openEntryStream (index, stream); opened.failed())
        {
            ferrin::log::error ("Couldn't send sample {}: {}", sample.fileName, opened.getErrorMessage());
            setStatus (FerrinTaskStatus::failed, opened.getErrorMessage());
            return false;
        }
        // The reader takes over the stream; it is null when none of the registered formats can
        // read the entry.
        auto reader = createAudioFileReader (formats, std::move (stream));
        if (reader != nullptr)
            if (const auto tooLarge = whySampleDoesNotFitDevice (*reader, d.isStereoSupported()); tooLarge.isNotEmpty())
            {
                ferrin::log::error ("Couldn't send sample {}: {}", sample.fileName, tooLarge);
                setStatus (FerrinTaskStatus::failed, "Couldn't send " + sample.fileName + ": " + tooLarge);
                return false;
            }
        // An entry that is not what the archive declares (a damaged archive) ends the job before
        // any of it reaches the device.
        if (const auto checked = archive.checkEntry (index); checked.failed())
        {
            ferrin::log::error ("Couldn't send sample {}: {}", sample.fileName, checked.getErrorMessage());
            setStatus (FerrinTaskStatus::failed, checked.getErrorMessage());
            return false;
        }
        // Judged only after checkEntry, because a damaged entry can also fail to give a reader:
        // that has to end the job, whereas an intact entry that is no audio is merely skipped.
        if (reader == nullptr)
        {
            skipSample (sample.fileName, "the entry is no audio file");
            continue;
        }

        // Converting to the device's character set and back gives the path as the device can spell
        // it; the folder, the search for a place and the messages all use that form.
        const auto devicePath = fromDeviceCharset (toDeviceCharset (sample.destination));
        // "/drums/kick.wav" gives "/drums". A folder is remembered only once ensureDeviceFolder
        // has succeeded, so later samples in it cost no further calls to the device.
        if (const auto folder = devicePath.upToLastOccurrenceOf ("/", false, false); ! foldersThere.contains (folder))
        {
            if (const auto missing = ensureDeviceFolder (d, folder, DeviceFileSystem::samples); missing.isNotEmpty())
            {
                setStatus (FerrinTaskStatus::failed, missing);
                return false;
            }
            foldersThere.add (folder);
        }
        // What the user has at the sample's path stays: the sample goes beside it under a free name,
        // unless the same content is there already.
        SamplePlace place;
        // There are four outcomes: the check itself failed, which ends the job; no free name (an
        // empty place); the same content already there; or a place to write to.
        if (const auto asked = findSamplePlace (d, devicePath, contentOf (container, sample.fileName), place); ! asked.ok)
        {
            ferrin::log::error ("Couldn't check what is at {} on the device: {}", devicePath, asked.error);
            setStatus (FerrinTaskStatus::failed, withReason ("Couldn't check what is at " + devicePath, asked.error));
            return false;
        }
        if (place.place.isEmpty())
        {
            ferrin::log::error ("Couldn't send sample {}: {} and the names beside it hold other samples", sample.fileName, devicePath);
            // Not fatal: the job goes on, and doneText() names the sample at the end.
            notSent.add (devicePath + " (other samples have that name and the names beside it)");
            continue;
        }
        if (place.sameContent)
        {
            ferrin::log::info ("Sample {} is on the device already at {}", sample.fileName, place.place);
            continue;
        }

        setStatus (FerrinTaskStatus::inProgress, "Sending: " + place.place);
        // false leaves the reader owned by `reader`, which has to outlive the write because the
        // audio is pulled through it while sending.
        juce::AudioFormatReaderSource source (reader.get(), false);
        const auto written = d.writeAudioFile (toDeviceCharset (place.place), &source, makeProgressCallback (*this));
        if (! written.ok)
        {
            // Some of the device API's failures carry no text; the queue must still say what failed.
            const auto failure = written.error.isNotEmpty() ? written.error : "Couldn't send: " + place.place;
            // The device is asked for an explanation only when it is still there and the job was
            // not cancelled; otherwise the failure has a known cause and the device may no longer
            // answer.
            const bool explains = ! shouldStop() && ! d.isDeviceLost() && ! d.isStopped();
            setStatus (FerrinTaskStatus::failed,
                       explains ? withReason (failure, whereTheDeviceTakesNoFile (d, place.place, DeviceFileSystem::samples)) : failure);
            return false;
        }
        // Only samples that got another name than the one asked for are listed, and only after the
        // write succeeded.
        if (place.place != devicePath)
            writtenBeside.add (place.place);
    }
    return true;
}

// Empty when both lists are empty, so a restore without surprises ends with a plain done status.
juce::String ComputerToMachineBackupFerrinJob::doneText() const
{
    juce::StringArray parts;
    if (! writtenBeside.isEmpty())
        parts.add ("Other samples had their names, written beside them: " + writtenBeside.joinIntoString (", "));
    if (! notSent.isEmpty())
        parts.add ("Not sent: " + notSent.joinIntoString (", "));
    return parts.joinIntoString ("; ");
}

// Sends the payload entry to the destination path, trying up to maxPayloadAttempts times. The loop
// has no condition of its own; it ends only through the returns. Only a failed write is repeated:
// an unreadable entry or a wrong checksum ends the job at once.
bool ComputerToMachineBackupFerrinJob::writePayload (norvane::midi_rpc::RpcDeviceIfc& d, norvane::juce_tools::SafeZipArchive& archive,
                                                     const juce::ZipFile::ZipEntry& entry)
{
    for (int attempt = 0;; ++attempt)
    {
        // Read afresh for each attempt, so the checksum is verified on the very bytes about to be
        // sent.
        const auto bytes = readZipEntryBytes (archive, entry);
        if (! bytes)
        {
            setStatus (FerrinTaskStatus::failed, "Could not read the payload: " + entry.filename);
            return false;
        }

        setStatus (FerrinTaskStatus::inProgress, "Calculating checksum.");
        if (! verifyPayload (*bytes))
        {
            setStatus (FerrinTaskStatus::failed, "Payload has incorrect checksum.");
            return false;
        }

        setStatus (FerrinTaskStatus::inProgress, "Sending backup data");
        const auto written = d.writeDataFile (toDeviceCharset (destinationPath), *bytes, makeProgressCallback (*this));
        if (written.ok)
            return true;

        ferrin::log::error ("Couldn't write backup file: {}, attempt: {}", written.error, attempt);
        // A cancelled write is not tried again.
        if (attempt + 1 >= maxPayloadAttempts || shouldStop())
        {
            setStatus (FerrinTaskStatus::failed, written.error);
            return false;
        }
    }
}
