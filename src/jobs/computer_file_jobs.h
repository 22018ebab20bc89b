#pragma once

#include "jobs/ferrin_job.h"

// Copy and move between two places on the computer. Both refuse to replace anything already at
// the destination. Once the work step runs they finish: a cancel has no effect then.
class ComputerToComputerFerrinJob : public FerrinJob
{
public:
    explicit ComputerToComputerFerrinJob (std::shared_ptr<FerrinTask> task);
    ~ComputerToComputerFerrinJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    juce::File sourceFile;
    juce::File destinationFile;
    bool succeeded = false;
};

class ComputerToComputerMoveFerrinJob : public FerrinJob
{
public:
    explicit ComputerToComputerMoveFerrinJob (std::shared_ptr<FerrinTask> task);
    ~ComputerToComputerMoveFerrinJob() override;

protected:
    bool prepare() override;
    bool doWork() override;

private:
    juce::File sourceFile;
    juce::File destinationFile;
    bool succeeded = false;
};
