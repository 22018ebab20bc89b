#include "jobs/computer_audio_channel_jobs.h"

#include "device_api/audio_channel_files.h"

namespace
{
bool prepareSource (FerrinJob& job, juce::File& sourceFile, const juce::String& missingMessage)
{
    job.setStatus (FerrinTaskStatus::preparing, "Preparing");
    sourceFile = computerFileFromPath (job.getTask()->source.getFullPath());
    if (sourceFile != juce::File() && sourceFile.exists())
        return true;
    job.setStatus (FerrinTaskStatus::failed, missingMessage);
    return false;
}

bool convert (FerrinJob& job, norvane::midi_rpc::RpcCallResult (*routine) (const juce::File&), const juce::File& sourceFile)
{
    job.setStatus (FerrinTaskStatus::inProgress, {});
    job.setTaskProgress (0.0f);

    const auto result = routine (sourceFile);

    job.setTaskProgress (1.0f);
    if (result.ok)
        job.setStatus (FerrinTaskStatus::done, {});
    else
        job.setStatus (FerrinTaskStatus::failed, result.error);
    return result.ok;
}
} // namespace

ComputerSplitAudioChannelsJob::ComputerSplitAudioChannelsJob (std::shared_ptr<FerrinTask> t) : FerrinJob (std::move (t)) {}
ComputerSplitAudioChannelsJob::~ComputerSplitAudioChannelsJob() = default;

bool ComputerSplitAudioChannelsJob::prepare()
{
    return prepareSource (*this, sourceFile, "No real location to split from");
}

bool ComputerSplitAudioChannelsJob::doWork()
{
    return convert (*this, norvane::midi_rpc::splitAudioChannels, sourceFile);
}

ComputerSumAudioChannelsJob::ComputerSumAudioChannelsJob (std::shared_ptr<FerrinTask> t) : FerrinJob (std::move (t)) {}
ComputerSumAudioChannelsJob::~ComputerSumAudioChannelsJob() = default;

bool ComputerSumAudioChannelsJob::prepare()
{
    return prepareSource (*this, sourceFile, "No real location to sum from");
}

bool ComputerSumAudioChannelsJob::doWork()
{
    return convert (*this, norvane::midi_rpc::sumAudioChannelsToMono, sourceFile);
}
