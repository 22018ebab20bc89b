/*
 * Runs one of two conversions of an audio file on the computer as a job: splitting its channels or
 * summing them to mono. The derived classes only choose the conversion function and the text for a
 * missing source, and the base class does the rest. prepare() has to succeed before doWork(),
 * because it sets the sourceFile that the conversion reads.
 */
#include "jobs/computer_audio_channel_jobs.h"

#include "device_api/audio_channel_files.h"
#include "jobs/job_input_file.h"

ComputerAudioChannelsJob::ComputerAudioChannelsJob (std::shared_ptr<FerrinTask> t, Conversion c, juce::String missingMessage)
    : FerrinJob (std::move (t)), conversion (c), missingSourceMessage (std::move (missingMessage))
{
}

ComputerAudioChannelsJob::~ComputerAudioChannelsJob() = default;

bool ComputerAudioChannelsJob::prepare()
{
    setStatus (FerrinTaskStatus::preparing, "Preparing");
    sourceFile = computerFileFromPath (task->source.getFullPath());
    if (sourceFile == juce::File() || isInputFileGone (sourceFile))
    {
        setStatus (FerrinTaskStatus::failed, missingSourceMessage);
        return false;
    }
    // The audio reader would block for good on a FIFO or a device file; a link that leads nowhere
    // or a file the user may not read says so.
    if (const auto refused = whyInputFileCannotBeRead (sourceFile); refused.isNotEmpty())
    {
        setStatus (FerrinTaskStatus::failed, refused);
        return false;
    }
    return true;
}

bool ComputerAudioChannelsJob::doWork()
{
    setStatus (FerrinTaskStatus::inProgress, {});
    setTaskProgress (0.0f);

    // The call blocks until the conversion ends; the lambda is how a cancel reaches it meanwhile.
    const auto result = conversion (sourceFile, [this] { return shouldStop(); });

    // Progress goes to the end on failure too, so only the status and the returned flag tell the
    // outcome.
    setTaskProgress (1.0f);
    if (result.ok)
        setStatus (FerrinTaskStatus::done, {});
    else
        setStatus (FerrinTaskStatus::failed, result.error);
    return result.ok;
}

ComputerSplitAudioChannelsJob::ComputerSplitAudioChannelsJob (std::shared_ptr<FerrinTask> t)
    : ComputerAudioChannelsJob (std::move (t), norvane::midi_rpc::splitAudioChannels, "No real location to split from")
{
}

ComputerSumAudioChannelsJob::ComputerSumAudioChannelsJob (std::shared_ptr<FerrinTask> t)
    : ComputerAudioChannelsJob (std::move (t), norvane::midi_rpc::sumAudioChannelsToMono, "No real location to sum from")
{
}
