/*
 * Saves one slot of a connected device as a zip archive on the computer, together with the samples
 * its metadata refers to. prepare() must run first: it finds the device, settles the names, fills
 * the container that describes the backup, and adds up totalBytes from the slot's size and the
 * sizes of the samples. doWork() then fetches the samples, then the slot's own data, and writes
 * both with the container into one archive. The downloads share bytesDone, which is measured
 * against totalBytes for the progress bar. A sample the device no longer has is noted in leftOut
 * and named in the final status, without failing the backup.
 */
#include "jobs/machine_to_computer_backup_job.h"

#include <cstdlib>
#include <set>

#include "base/log.h"
#include "device_api/device_charset.h"
#include "device_api/sample_wav_file.h"
#include "jobs/device_job_routines.h"
#include "jobs/disk_write_failure.h"
#include "jobs/family_extensions.h"
#include "jobs/file_kinds.h"
#include "jobs/local_file_names.h"
#include "jobs/private_temp_folder.h"
#include "jobs/project_metadata.h"
#include "jobs/zip_archive_writer.h"
#include "services/bounded_json.h"
#include "state/path_strings.h"
#include "state/product_types.h"

namespace
{
// Counts whole downloads of one sample, the first included. The failure text in downloadSamples()
// spells the number out, so the two have to change together.
constexpr int maxVerifyAttempts = 3;
constexpr int productTypeFennelFx = 36;
// Samples named one by one in a row's text; the log has the rest.
constexpr size_t leftOutNamedInRow = 5;
// The samples' bytes the archive is handed in memory, held until it is written: as much as the
// deflated pieces waiting ahead of the writing may hold. Past it the archive reads the files, so
// that a project of many samples is not gathered in memory.
constexpr size_t maxSampleBytesHeld = ZipArchiveWriter::maxPiecesAhead * ZipArchiveWriter::pieceBytes;

// Without a slash lastIndexOfChar gives -1, so the substring starts at 0 and the whole text comes
// back; "/projects/07" gives "07".
juce::String afterLastSlash (const juce::String& path) { return path.substring (path.lastIndexOfChar ('/') + 1); }
// Text with no slash, or with its only slash in front, gives an empty string; "/projects/07" gives
// "/projects".
juce::String beforeLastSlash (const juce::String& path) { return path.substring (0, juce::jmax (0, path.lastIndexOfChar ('/'))); }
} // namespace

MachineToComputerBackupFerrinJob::MachineToComputerBackupFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : FerrinJob (std::move (t)), registry (r)
{
    setStatus (FerrinTaskStatus::waiting, {});
}

MachineToComputerBackupFerrinJob::~MachineToComputerBackupFerrinJob() = default;

bool MachineToComputerBackupFerrinJob::isDevBuild (const std::string& osVersion)
{
    return osVersion == "DEV BUILD";
}

// Fails the job with a status text on the first thing that is missing. The order matters further
// down: the container has to exist before readMetadata() adds to it, and the size limit can only
// be tested once readMetadata() has counted the samples.
bool MachineToComputerBackupFerrinJob::prepare()
{
    setStatus (FerrinTaskStatus::preparing, "Preparing backup");
    device = registry.getDevice (task->source.location);
    sourcePath = removeTrailingSlash (task->source.getFullPath());

    {
        // This reference lives only to the end of the block, so the device has to be locked and
        // tested again below before it is used further.
        auto d = device.lock();
        if (d == nullptr)
        {
            setStatus (FerrinTaskStatus::failed, "Couldn't connect to device");
            return false;
        }
        if (! d->isDataReadingSupported())
        {
            setStatus (FerrinTaskStatus::failed, "Device does not support the backup service.");
            return false;
        }
        // Reading alone is not enough: the slot's size comes from a listing of its folder.
        if (! d->isDataListSupported())
        {
            setStatus (FerrinTaskStatus::failed, "Listing operation not supported by device.");
            return false;
        }

        // The name becomes a file name and an archive entry name: nothing in it may leave a folder.
        slotName = localNameFromDevice (slotEntryName (task->source, *d, [this] { return shouldStop(); })
                                            .replaceCharacter ('/', '_')
                                            .replaceCharacter ('?', '_')
                                            .trim());
    }
    task->setName (sourcePath + " (" + slotName + ")");
    // The name is used for the archive file and for the entry inside it, and neither can go
    // without one.
    if (slotName.isEmpty())
        slotName = "untitled";

    destinationFolder = task->destination.getFullPath();
    const auto projectsPrefix = juce::String ("/projects/");
    // Only a path with a single part below the prefix is a project: "/projects/07" is one,
    // "/projects/07/x" is not and keeps the file type it had.
    if (sourcePath.startsWith (projectsPrefix) && ! sourcePath.substring (projectsPrefix.length()).containsChar ('/'))
        fileType = FileType::project;

    auto d = device.lock();
    if (d == nullptr)
    {
        ferrin::log::error ("Connection problem.");
        setStatus (FerrinTaskStatus::failed, "Connection problem.");
        return false;
    }

    productType = productTypeFromDeviceId (d->getDeviceInfo().deviceId);
    extension = fileExtensionFor (productType, fileType);

    // atoi reads the leading digits, so "07" gives 7, and a last part that does not start with a
    // number gives 0.
    const int slotNumber = std::atoi (afterLastSlash (sourcePath).toRawUTF8());
    const auto folder = beforeLastSlash (sourcePath);

    if (task->multipleSelection)
    {
        // Slot 7 becomes "007", while a number of more than three digits stays whole. doWork()
        // puts this text in front of the archive's name when several slots are saved together.
        slotNumberText = juce::String (slotNumber).paddedLeft ('0', 3).toStdString();
        // For these sounds the number alone does not say which folder the slot is in, so the
        // folder's name goes in front: slot 7 in a folder "a" gives "a007".
        if (fileType == FileType::sound && familyIdFromProductType (productType) != 2 && productType != productTypeFennelFx)
            slotNumberText = localNameFromDevice (afterLastSlash (folder)).toStdString() + slotNumberText;
    }

    norvane::MidiRpcDataListResponse::Data listing;
    // A refused listing is no empty slot: the backup would go on without knowing what it saves.
    if (const auto listed = d->dataList (toDeviceCharset (folder), slotNumber, slotNumber + 1, listing); ! listed.ok || listing.ok == 0)
    {
        setStatus (FerrinTaskStatus::failed, "Could not list " + sourcePath.quoted() + ": " + (listed.ok ? juce::String ("the device refused to list it") : listed.error));
        return false;
    }
    // An empty listing is no failure at this point: nothing is added to the total, and
    // readBackupBinary() fails the job later if no bytes arrive.
    if (! listing.entries.empty())
    {
        payloadSize = static_cast<uint32_t> (listing.entries.front().size);
        totalBytes += payloadSize;
    }

    // Replaces the whole container, so the firmware version and the metadata have to be filled in
    // after it.
    container = makeContainer (fileType, productType, slotName);
    const auto version = d->getSoftwareVersion();
    container.FirmwareVersion = version.osVersion;
    // The test is for one fixed text, which cannot tell two such builds apart; the suffix is added
    // to do that.
    if (isDevBuild (version.osVersion))
        container.FirmwareVersion = version.osVersion + " " + version.versionSuffix;

    readMetadata (*d);

    // The archive is measured by what it stores before deflating: audio deflates little, and a
    // limit by the sizes the user sees can be foreseen. Refused here, before hours of reading.
    if (totalBytes > static_cast<uint64_t> (ZipArchiveWriter::maxArchiveBytes))
    {
        ferrin::log::error ("The backup of {} holds {} bytes, too many for a zip archive", sourcePath, totalBytes);
        setStatus (FerrinTaskStatus::failed, "This backup holds " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (totalBytes)) + ", more than the 4 GB a backup archive can hold");
        return false;
    }
    return true;
}

// Gives an empty text when nothing was left out, which doWork() takes as having nothing to add.
// With seven samples left out it starts with "7 samples are", names the first five and ends the
// list with "..."; with exactly five there are no dots.
juce::String MachineToComputerBackupFerrinJob::leftOutText() const
{
    if (leftOut.empty())
        return {};
    juce::StringArray named;
    for (const auto& sample : leftOut)
        if (named.size() < static_cast<int> (leftOutNamedInRow))
            named.add ("hash " + juce::String (sample.hash) + ", size " + juce::String (sample.size));
    if (leftOut.size() > leftOutNamedInRow)
        named.add ("...");
    const bool one = leftOut.size() == 1;
    return juce::String (leftOut.size()) + (one ? " sample is" : " samples are") + " left out, the device no longer has "
        + (one ? "it" : "them") + " (" + named.joinIntoString ("; ") + ")";
}

// Metadata is optional: when it cannot be read, is empty or is not a JSON object, this returns
// with no samples and no MetaInfo added, and prepare() carries on.
void MachineToComputerBackupFerrinJob::readMetadata (norvane::midi_rpc::RpcDeviceIfc& d)
{
    std::vector<uint8_t> bytes;
    if (! d.readDataFile (toDeviceCharset (sourcePath + "/.metadata"), bytes, 0, true, {}).ok || bytes.empty())
        return;

    const auto json = norvane::juce_tools::parseJsonBounded (
        juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes.data()), static_cast<int> (bytes.size())));
    if (! json.isObject())
        return;

    const auto metadata = parseProjectMetadata (json);
    if (metadata.sampleReferences)
    {
        std::vector<uint64_t> packed;
        appendSampleReferences (packed, *metadata.sampleReferences);
        // A sample named twice would be stored twice under one entry name, and an archive holding
        // two entries of one name is refused when it is restored: each sample is kept once.
        std::set<uint64_t> seen;
        for (const auto value : packed)
        {
            // The whole 64-bit value is compared, so two samples that share only one of their
            // halves are both kept.
            if (! seen.insert (value).second)
                continue;
            // Each value packs two 32-bit numbers, the low half going into the first field and the
            // high half into the second: 0x0000000500000007 gives 7 and 5.
            const SampleData sample { static_cast<uint32_t> (value), static_cast<uint32_t> (value >> 32) };
            sampleReferences.push_back (sample);
            totalBytes += sample.size;
        }
    }

    // MetaInfo is created only when there is something to put in it, so that the container can
    // tell absent metadata from empty metadata.
    if (metadata.soundTags || metadata.voiceType)
    {
        container.MetaInfo.emplace();
        container.MetaInfo->Tags = metadata.soundTags;
        container.MetaInfo->VoiceType = metadata.voiceType;
    }
}

// Each transfer reports only its own bytes, so the bytes of the files already finished are added:
// with 300 done, 100 of the current file and a total of 1000, the fraction is taken from 400 of
// 1000. Every call also passes on a request to stop. The callback holds a plain pointer to the job
// and must not outlive it.
norvane::midi_rpc::ProgressCallback MachineToComputerBackupFerrinJob::progressCallback()
{
    // The record goes to the task with the whole backup's fraction in place of the file's, so that
    // the queue never sees the file's own fraction for a moment and the bar never jumps back.
    return [this] (const norvane::midi_rpc::ProgressInfo& info, bool& abort) {
        abort = shouldStop();
        auto whole = info;
        whole.progress = progressFraction (bytesDone + info.bytesDone, totalBytes);
        setProgress (whole);
    };
}

bool MachineToComputerBackupFerrinJob::doWork()
{
    setStatus (FerrinTaskStatus::inProgress, {});
    setTaskProgress (0.0f);

    // Held until the method returns, so the device object stays alive through all the downloads.
    auto d = device.lock();
    if (d == nullptr)
    {
        setStatus (FerrinTaskStatus::failed, "Device disconnected");
        return false;
    }

    // Inside this process's private temporary folder, which nobody else can write to.
    const auto tempRoot = jobTempFolder();
    const auto tempSamples = tempRoot == juce::File() ? juce::File() : tempRoot.getNonexistentChildFile ("TempSamples", {}, true);
    // An empty File stands for having no private folder, so this one test covers that case as well
    // as a folder that could not be created.
    if (tempSamples == juce::File() || ! tempSamples.createDirectory())
    {
        setStatus (FerrinTaskStatus::failed, "Could not create a temporary folder.");
        return false;
    }
    TempFile folder (tempSamples);
    // Declared after the folder, so that the entries' files go first.
    ManifestArchiveInProgress entries;
    std::vector<norvane::cloud::model::Sample> downloaded;

    // With no references the step is skipped altogether, so a device that cannot read sample files
    // can still back up a slot that uses none.
    if (! sampleReferences.empty() && ! downloadSamples (*d, sampleReferences, downloaded, folder, entries))
        return false;
    if (! readBackupBinary (*d, entries))
        return false;
    // Stays unset when no sample was fetched, also when every one that was referred to is gone
    // from the device.
    if (! downloaded.empty())
        container.Samples = downloaded;

    const auto fileName = task->multipleSelection ? juce::String (slotNumberText) + " " + slotName : slotName;
    const auto archive = nonexistentFileIn (computerFileFromPath (destinationFolder), fileName, "." + juce::String (extension));
    double archiveProgress = 0.0;
    if (const auto written = entries.write (archive.getFullPathName().toStdString(), container, &archiveProgress); written.failed())
    {
        setStatus (FerrinTaskStatus::failed, "Failed to write on disk. " + written.getErrorMessage());
        return false;
    }

    // From here the task shows the size of the finished archive on disk, not the sum of bytes that
    // progress was measured by.
    task->totalSize = static_cast<uint64_t> (archive.getSize());
    // The backup is whole but for what the device no longer has: the row says what that is.
    const auto missing = leftOutText();
    setStatus (FerrinTaskStatus::done, "Saved as: " + archive.getFullPathName() + (missing.isEmpty() ? juce::String() : ". " + missing));
    setTaskProgress (1.0f);
    return true;
}

// Runs after the samples, so its progress continues from the bytes they added. The data is kept
// both as a temporary file and in memory, and both are handed over to the archive in progress.
bool MachineToComputerBackupFerrinJob::readBackupBinary (norvane::midi_rpc::RpcDeviceIfc& d, ManifestArchiveInProgress& entries)
{
    setStatus (FerrinTaskStatus::inProgress, "Downloading: " + sourcePath);

    std::vector<uint8_t> bytes;
    const auto read = d.readDataFile (toDeviceCharset (sourcePath), bytes, static_cast<int> (payloadSize), true, progressCallback());
    if (! read.ok)
    {
        setStatus (FerrinTaskStatus::failed, read.error);
        return false;
    }
    // A read can succeed and still bring nothing; without this test an archive with an empty
    // payload would be reported as a good backup.
    if (bytes.empty())
    {
        setStatus (FerrinTaskStatus::failed, "No data received.");
        return false;
    }

    const auto destination = computerFileFromPath (destinationFolder);
    // The result is not looked at here: if the folder cannot be made, writing the payload into it
    // fails below and is reported there.
    if (! destination.isDirectory())
        destination.createDirectory();
    // The payload file sits for a while in the user's destination folder, so a free name is chosen
    // to keep it clear of files already there.
    const auto payloadPath = nonexistentFileIn (destination, slotName, {}, false);
    auto payloadFile = std::make_unique<TempFile> (payloadPath);
    // Not synced to the disk: the file goes once the archive is written, and the archive is
    // deflated from the bytes in memory, not read back from the file.
    bool opened = false;
    if (const auto written = writeNewFileUnsynced (payloadPath, bytes.data(), bytes.size(), opened); written.failed())
    {
        ferrin::log::error ("Could not write {}: {}", payloadPath.getFullPathName(), written.getErrorMessage());
        setStatus (FerrinTaskStatus::failed,
                   juce::String (opened ? "Failed to write on disk. " : "Could not open file stream. ") + whyFileNotWritten (payloadPath, written));
        return false;
    }

    // Counted before the next line moves the vector away, after which its size can no longer be
    // relied on.
    bytesDone += bytes.size();
    entries.add (slotName, std::move (payloadFile), std::move (bytes));
    // Set outright, because samples that were left out are part of totalBytes but never reach
    // bytesDone, so the sum may fall short.
    setTaskProgress (1.0f);
    return true;
}

// Fills two lists in step, the container's sample records and the archive's entries. A sample the
// device does not know is skipped; any other failure ends the whole job.
bool MachineToComputerBackupFerrinJob::downloadSamples (norvane::midi_rpc::RpcDeviceIfc& d, const std::vector<SampleData>& samples,
                                                        std::vector<norvane::cloud::model::Sample>& downloaded, TempFile& folder,
                                                        ManifestArchiveInProgress& entries)
{
    setStatus (FerrinTaskStatus::inProgress, "Downloading samples");
    if (! d.isFsFileReadingSupported())
    {
        setStatus (FerrinTaskStatus::failed, "Downloading samples");
        return false;
    }

    // Counts only the samples' WAV bytes held for the archive; the slot's own data is not part of
    // it.
    size_t sampleBytesHeld = 0;
    for (const auto& sample : samples)
    {
        norvane::MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data found;
        if (const auto lookup = d.fsGetFileInfoFromHashAndSize (sample.hash, sample.size, found); ! lookup.ok)
        {
            ferrin::log::error ("Finding sample not successful: {}", lookup.error);
            setStatus (FerrinTaskStatus::failed, lookup.error);
            return false;
        }
        // The request itself went through and the device answered that it has no such sample,
        // unlike a failed lookup above, which ends the job.
        if (found.ok == 0)
        {
            ferrin::log::error ("Could not find sample with hash {} and size {}. Skipping.", sample.hash, sample.size);
            leftOut.push_back (sample);
            setStatus (FerrinTaskStatus::inProgress,
                       "Couldn't find sample with hash: " + juce::String (sample.hash) + " size: " + juce::String (sample.size));
            continue;
        }

        // The converted path is for messages and local names; requests that read the audio keep
        // using found.path as the device gave it.
        const auto devicePath = fromDeviceCharset (found.path);
        setStatus (FerrinTaskStatus::inProgress, "Downloading: " + devicePath);

        // The device's folders are made again below the temporary folder, each part made harmless.
        const auto relativePath = localRelativePathFromDevice (devicePath);
        const auto localFolder = literalChildFile (folder.getFile(), beforeLastSlash (relativePath));
        juce::File localFile;
        // The file's bytes, which the archive deflates rather than reading the file back.
        std::vector<uint8_t> wavBytes;
        // Left only by the break after a matching check or by a return. Only a failed check is
        // tried again: an audio read or a WAV write that fails ends the job at once.
        for (int attempt = 0;;)
        {
            std::vector<int16_t> audio;
            bool stereo = false;
            int frames = 0, sampleRate = 0, loopType = 0, loopStart = 0, loopEnd = 0;
            const auto read = d.readSampleAudio (found.path, audio, stereo, frames, sampleRate, loopType, loopStart, loopEnd, progressCallback());
            if (! read.ok)
            {
                setStatus (FerrinTaskStatus::failed, read.error);
                return false;
            }

            localFolder.createDirectory();
            localFile = nonexistentFileIn (localFolder, afterLastSlash (relativePath), ".wav", false);
            const auto written = norvane::midi_rpc::writeSampleToTempWavFile (localFile, audio, stereo, loopType, loopStart, loopEnd, sampleRate,
                                                                              norvane::midi_rpc::SampleFileLife::temporary, &wavBytes);
            if (! written.ok)
            {
                setStatus (FerrinTaskStatus::failed, written.error);
                localFile.deleteFile();
                return false;
            }

            // The device is asked again once the audio has been read. The same hash and size as in
            // the lookup mean that the path still stands for the sample that was asked for.
            const auto listed = findSampleHashAndSize (d, devicePath);
            if (listed && listed->first == found.hash && listed->second == found.size)
                break;
            if (! listed)
                ferrin::log::error ("Could not get hash and size of file on device: {}, retries: {}", devicePath, attempt + 1);
            else
                ferrin::log::error ("Wrong hash and size of file: {}, retries: {}", devicePath, attempt + 1);
            // The rejected file goes before the next attempt, so that its name is free again and
            // no stale copy is left behind.
            localFile.deleteFile();
            // The counter goes up before the comparison: failures one and two lead to another
            // download, and the third gives up.
            if (++attempt >= maxVerifyAttempts)
            {
                setStatus (FerrinTaskStatus::failed, "Could not verify sample integrity after 3 retries. Aborting. ");
                return false;
            }
        }

        const auto entryName = "Samples/" + relativePath + ".wav";
        // The record and the archive entry must carry the same name, since that is what ties them
        // together; the local file may have been given another one to avoid a clash.
        downloaded.push_back ({ entryName.toStdString(), std::to_string (found.hash), static_cast<int64_t> (found.size) });
        // A sample that does not fit goes in as a file only, but the count is unchanged, so a
        // smaller one after it may still be held: with room for 10 bytes, one of 12 is read from
        // disk and a following one of 8 is kept.
        if (sampleBytesHeld + wavBytes.size() <= maxSampleBytesHeld)
        {
            sampleBytesHeld += wavBytes.size();
            entries.add (entryName, std::make_unique<TempFile> (localFile), std::move (wavBytes));
        }
        else
        {
            entries.add (entryName, std::make_unique<TempFile> (localFile));
        }
        // Added only once the sample is verified, so repeated downloads are not counted twice. The
        // device's size is used, not the WAV file's, because totalBytes was summed from the
        // device's sizes.
        bytesDone += found.size;
    }
    return true;
}
