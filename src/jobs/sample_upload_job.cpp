/*
 * Converts a computer audio file to a sample block and writes it to a device slot. prepare()
 * resolves the device and refuses a slot that is not free, before any audio is read. doWork() then
 * checks the source file, decodes and resamples it, wraps the block between a payload header and
 * trailer, and tries the write a limited number of times. The paths are fixed at construction; the
 * device is the one result prepare() hands to doWork() through a member.
 */
#include "jobs/sample_upload_job.h"

#include "base/log.h"
#include "device_api/audio_file_reader.h"
#include "device_api/device_charset.h"
#include "device_api/device_upload_plan.h"
#include "jobs/device_folder_creation.h"
#include "jobs/device_job_routines.h"
#include "jobs/device_payload.h"
#include "jobs/job_input_file.h"
#include "jobs/read_mono_resampled.h"
#include "jobs/sample_block.h"
#include "state/path_strings.h"

namespace
{
constexpr int writeAttempts = 3;
constexpr double slotMaxSeconds = 5.0;
} // namespace

juce::String sampleNameFromPath (const juce::String& path)
{
    const auto separator = path.lastIndexOfChar (juce::File::getSeparatorChar());
    const auto dot = path.lastIndexOfChar ('.');
    // The dot must lie at least two places after the separator, so one character or more stands
    // before it. "/a/kick.wav" gives "kick" and "/a/.wav" stays ".wav". In "/a.b/kick" the dot
    // belongs to the folder, so the name is "kick". Without a separator its index is -1 and the
    // same test holds.
    if (dot >= separator + 2)
        return path.substring (separator + 1, dot);
    return path.substring (separator + 1);
}

// The pointer t is moved into the base class first, so the initialisers after it read the base's
// task member; t itself is empty by then.
ComputerToMachineSampleFerrinJob::ComputerToMachineSampleFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : FerrinJob (std::move (t)),
      deviceIndex (task->destination.location),
      sourcePath (task->source.getFullPath()),
      slotPath (removeTrailingSlash (task->destination.getFullPath())),
      registry (r)
{
}

ComputerToMachineSampleFerrinJob::~ComputerToMachineSampleFerrinJob() = default;

bool ComputerToMachineSampleFerrinJob::prepare()
{
    setStatus (FerrinTaskStatus::preparing, "Preparing ferrin");

    device = registry.getDevice (deviceIndex);
    if (device.expired())
    {
        setStatus (FerrinTaskStatus::failed, "Couldn't connect to device");
        return false;
    }

    // Negative sizes are raised to 0 before the cast, which would otherwise turn them into huge
    // unsigned values.
    task->totalSize = static_cast<uint64_t> (juce::jmax<juce::int64> (0, computerFileFromPath (sourcePath).getSize()));

    const auto locked = device.lock();
    if (locked == nullptr)
    {
        setStatus (FerrinTaskStatus::failed, "Device disconnected");
        return false;
    }

    if (const auto why = whyDataSlotIsNotFree (*locked, slotPath); why.isNotEmpty())
    {
        setStatus (FerrinTaskStatus::failed, why);
        return false;
    }
    return true;
}

bool ComputerToMachineSampleFerrinJob::doWork()
{
    setStatus (FerrinTaskStatus::inProgress, {});
    setTaskProgress (0.0f);

    const auto sourceFile = computerFileFromPath (sourcePath);
    // The empty path is tested by itself, since it names no file at all.
    if (sourcePath.isEmpty() || isInputFileGone (sourceFile))
    {
        setStatus (FerrinTaskStatus::failed, "Couldn't find file to send: " + sourcePath);
        return false;
    }
    // A FIFO or a device file named like a sample would block the reader's open; a link that leads
    // nowhere or a file the user may not read says so.
    if (const auto refused = whyInputFileCannotBeRead (sourceFile); refused.isNotEmpty())
    {
        setStatus (FerrinTaskStatus::failed, refused);
        return false;
    }

    const auto locked = device.lock();
    if (locked == nullptr)
    {
        setStatus (FerrinTaskStatus::failed, "Device disconnected");
        return false;
    }

    setStatus (FerrinTaskStatus::inProgress, "Converting sample data");
    // An empty vector is the one sign of failure for the whole conversion: the reader could not be
    // created, the format was refused, or no samples came out. Where there is a reason, it is in
    // refused.
    std::vector<float> samples;
    juce::String refused;
    {
        // The inner scope destroys the reader, and then the format manager, before the slow
        // transfer starts.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        if (std::unique_ptr<juce::AudioFormatReader> reader { createAudioFileReader (formats, sourceFile, refused) })
        {
            refused = norvane::midi_rpc::whyAudioCannotBeConverted (reader->sampleRate, reader->lengthInSamples);
            if (refused.isEmpty())
                samples = readMonoResampled (*reader, sampleBlockRate, slotMaxSeconds);
        }
    }
    if (samples.empty())
    {
        setStatus (FerrinTaskStatus::failed, withReason ("Could not convert sample data", refused));
        return false;
    }

    // Five seconds make 240000 samples, hence a block of 64 + 480000 = 480064 bytes.
    const auto block = encodeSampleBlock (sampleNameFromPath (sourcePath), samples);
    // Header, block and trailer are built once and passed by address to every attempt, so they
    // have to stay alive and unchanged until the loop ends.
    const auto header = buildDevicePayloadHeader (block.size());
    const auto trailer = buildDevicePayloadTrailer (block.data(), block.size());

    setStatus (FerrinTaskStatus::inProgress, "Sending sample file");
    const auto devicePath = toDeviceCharset (slotPath);
    juce::String lastError;
    for (int attempt = 0; attempt < writeAttempts; ++attempt)
    {
        const auto written = locked->writeDataFile (devicePath, { &header, &block, &trailer }, makeProgressCallback (*this));
        if (written.ok)
        {
            setStatus (FerrinTaskStatus::done, {});
            setTaskProgress (1.0f);
            return true;
        }
        // Only the latest error is kept; it ends up in the final status, while the log gets one
        // line for each attempt, counted from 0.
        lastError = written.error;
        ferrin::log::error ("Couldn't write sample file: {}, attempt: {}", lastError, attempt);
        // A cancelled write is not tried again: every further attempt would open the slot and send
        // a chunk after the user asked to stop.
        if (shouldStop())
            break;
    }

    // Reached after the last failed attempt and also after the break for a cancelled write.
    setStatus (FerrinTaskStatus::failed, "Couldn't write sample file: " + lastError);
    return false;
}
