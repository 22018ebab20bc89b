#pragma once

#include "jobs/ferrin_job.h"

// Split a file into one mono file per channel, or sum its channels into one mono file, next to the
// source, which stays untouched. Once the work step runs they finish: a cancel has no effect then.
class ComputerSplitAudioChannelsJob : public FerrinJob
{
public:
    explicit ComputerSplitAudioChannelsJob (std::shared_ptr<FerrinTask> task);
    ~ComputerSplitAudioChannelsJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    juce::File sourceFile;
};

class ComputerSumAudioChannelsJob : public FerrinJob
{
public:
    explicit ComputerSumAudioChannelsJob (std::shared_ptr<FerrinTask> task);
    ~ComputerSumAudioChannelsJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    juce::File sourceFile;
};
