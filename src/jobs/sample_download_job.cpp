/*
 * Copies one device sample slot into a new WAV file, in two steps that share their results through
 * the job's members. prepare() resolves the device, the slot path, the file name and the expected
 * size; doWork() depends on all of them, so it has to run second. The bytes then pass through the
 * payload checksum, the payload parser and the sample block decoder before a target file is
 * chosen. Each failure sets a failed status with its reason and returns false.
 */
#include "jobs/sample_download_job.h"

#include <cstdlib>

#include "base/log.h"
#include "device_api/device_charset.h"
#include "device_api/sample_wav_file.h"
#include "jobs/device_job_routines.h"
#include "jobs/device_payload.h"
#include "jobs/disk_write_failure.h"
#include "jobs/local_file_names.h"
#include "jobs/sample_block.h"
#include "state/path_strings.h"

namespace
{
} // namespace

juce::String sampleFileNameForSlot (const juce::String& slotName)
{
    // Trimming comes after the replacements and before the empty test, so a name of blanks alone
    // becomes "untitled", while "a/b?" goes on as "a_b_".
    const auto name = slotName.replaceCharacter ('/', '_').replaceCharacter ('?', '_').trim();
    if (name.isEmpty())
        return "untitled";
    return localNameFromDevice (name);
}

MachineToComputerSampleFerrinJob::MachineToComputerSampleFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : FerrinJob (std::move (t)), registry (r)
{
}

MachineToComputerSampleFerrinJob::~MachineToComputerSampleFerrinJob() = default;

bool MachineToComputerSampleFerrinJob::prepare()
{
    setStatus (FerrinTaskStatus::preparing, "Preparing sample ferrin");

    device = registry.getDevice (task->source.location);
    slotPath = removeTrailingSlash (task->source.getFullPath());
    // The device is held only weakly, so it can vanish between this test and the lock below; the
    // locked pointer is therefore tested again.
    if (device.expired())
    {
        setStatus (FerrinTaskStatus::failed, "Couldn't connect to device");
        return false;
    }

    const auto locked = device.lock();
    if (locked == nullptr)
    {
        ferrin::log::error ("Connection problem.");
        setStatus (FerrinTaskStatus::failed, "Connection problem.");
        return false;
    }
    if (! locked->isDataReadingSupported())
    {
        setStatus (FerrinTaskStatus::failed, "Device does not support the backup service.");
        return false;
    }
    if (! locked->isDataListSupported())
    {
        setStatus (FerrinTaskStatus::failed, "Listing operation not supported by device.");
        return false;
    }

    // The stop check is handed in so that the name lookup can ask whether the job was cancelled.
    sampleName = sampleFileNameForSlot (slotEntryName (task->source, *locked, [this] { return shouldStop(); }));
    task->setName (slotPath + " (" + sampleName + ")");
    destinationFolder = task->destination.getFullPath();

    // Only for the progress fraction: a failed or empty listing leaves the expected size at 0.
    const auto lastSlash = slotPath.lastIndexOfChar ('/');
    // For "/samples/12" the folder is "/samples" and the slot number 12. Without a slash lastSlash
    // is -1: jmax then gives an empty folder, and the whole path is read as the number.
    const auto folder = slotPath.substring (0, juce::jmax (0, lastSlash));
    const auto slotNumber = std::atoi (slotPath.substring (lastSlash + 1).toRawUTF8());
    norvane::MidiRpcDataListResponse::Data listing;
    (void) locked->dataList (toDeviceCharset (folder), slotNumber, slotNumber + 1, listing);
    if (! listing.entries.empty())
        expectedSize = static_cast<uint32_t> (listing.entries.front().size);
    return true;
}

bool MachineToComputerSampleFerrinJob::doWork()
{
    setStatus (FerrinTaskStatus::inProgress, {});
    setTaskProgress (0.0f);

    // Locked anew, because the device may have gone since prepare(). The local shared pointer then
    // keeps the object alive until this method returns.
    const auto locked = device.lock();
    if (locked == nullptr)
    {
        setStatus (FerrinTaskStatus::failed, "Device disconnected");
        return false;
    }

    // What stops the file being written is told before the slot is read, not after the whole read.
    if (const auto blocked = whyFileCannotBeWritten (literalChildFile (computerFileFromPath (destinationFolder), sampleName + ".wav"), expectedSize);
        blocked.isNotEmpty())
    {
        setStatus (FerrinTaskStatus::failed, blocked);
        return false;
    }

    setStatus (FerrinTaskStatus::inProgress, "Downloading: " + slotPath);
    std::vector<uint8_t> bytes;
    // A local copy that the progress callback captures by value. The callback gets the full size,
    // while the read call takes an int and so gets at most INT32_MAX; a plain cast of a larger
    // size could turn negative.
    const auto total = expectedSize;
    const auto read = locked->readDataFile (toDeviceCharset (slotPath), bytes, static_cast<int> (juce::jmin<uint32_t> (total, INT32_MAX)), false,
                                            makeProgressCallback (*this, [total] (const norvane::midi_rpc::ProgressInfo& info) {
                                                return progressFraction (info.bytesDone, total);
                                            }));
    if (! read.ok)
    {
        setStatus (FerrinTaskStatus::failed, read.error);
        return false;
    }
    if (bytes.empty())
    {
        setStatus (FerrinTaskStatus::failed, "No data received.");
        return false;
    }
    // The checksum is verified before parsing, so the decoder is given only content that arrived
    // as it was sent.
    if (! verifyPayload (bytes))
    {
        setStatus (FerrinTaskStatus::failed, "Payload has incorrect checksum.");
        return false;
    }

    const auto decoded = decodeSampleBlock (parsePayload (bytes).data);
    if (! decoded.ok)
    {
        setStatus (FerrinTaskStatus::failed, decoded.error);
        return false;
    }

    // Chosen only now, after every check on the data, so that a failed read leaves no file behind
    // and the name is tested for being free shortly before it is used.
    const auto target = nonexistentFileIn (computerFileFromPath (destinationFolder), sampleName, ".wav");
    const auto written = norvane::midi_rpc::writeSampleToTempWavFile (target, decoded.samples, false, 0, 0, 0, sampleBlockRate);
    if (! written.ok)
    {
        // The name was free when chosen: whatever is there now is the writer's unfinished file.
        target.deleteFile();
        setStatus (FerrinTaskStatus::failed, written.error);
        return false;
    }

    // A name taken already gets a number: the row then says which file it became.
    const auto fileName = target.getFileName();
    // If KICK.wav was free the text is "Saved as: KICK"; otherwise the name actually used follows
    // in brackets.
    setStatus (FerrinTaskStatus::done, "Saved as: " + sampleName + (fileName == sampleName + ".wav" ? juce::String() : " (file " + fileName + ")"));
    setTaskProgress (1.0f);
    return true;
}
