#pragma once

#include "device_api/audio_file_blocks.h"
#include "device_api/rpc_call_result.h"
#include "jobs/ferrin_job.h"

// Split a file into one mono file per channel, or sum its channels into one mono file, next to the
// source, which stays untouched. A cancel stops the work between blocks of the source and removes
// the files being written.
class ComputerAudioChannelsJob : public FerrinJob
{
public:
    ~ComputerAudioChannelsJob() override;

protected:
    using Conversion = norvane::midi_rpc::RpcCallResult (*) (const juce::File&, const norvane::midi_rpc::ShouldStop&);

    ComputerAudioChannelsJob (std::shared_ptr<FerrinTask> task, Conversion conversion, juce::String missingSourceMessage);

    bool prepare() override;
    bool doWork() override;

private:
    const Conversion conversion;
    const juce::String missingSourceMessage;
    juce::File sourceFile;
};

class ComputerSplitAudioChannelsJob : public ComputerAudioChannelsJob
{
public:
    explicit ComputerSplitAudioChannelsJob (std::shared_ptr<FerrinTask> task);
};

class ComputerSumAudioChannelsJob : public ComputerAudioChannelsJob
{
public:
    explicit ComputerSumAudioChannelsJob (std::shared_ptr<FerrinTask> task);
};
