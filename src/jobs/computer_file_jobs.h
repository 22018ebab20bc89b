#pragma once

#include "jobs/ferrin_job.h"

// Copy and move between two places on the computer. Both refuse to replace anything already at
// the destination. Once the work step runs they finish: a cancel has no effect then.
class ComputerFileTransferJob : public FerrinJob
{
public:
    ~ComputerFileTransferJob() override;

protected:
    enum class Transfer
    {
        copy,
        move
    };

    ComputerFileTransferJob (std::shared_ptr<FerrinTask> task, Transfer transfer);

    bool prepare() override;
    bool doWork() override;

private:
    const Transfer transfer;
    juce::File sourceFile;
    juce::File destinationFile;
    bool succeeded = false;
};

class ComputerToComputerFerrinJob : public ComputerFileTransferJob
{
public:
    explicit ComputerToComputerFerrinJob (std::shared_ptr<FerrinTask> task);
};

class ComputerToComputerMoveFerrinJob : public ComputerFileTransferJob
{
public:
    explicit ComputerToComputerMoveFerrinJob (std::shared_ptr<FerrinTask> task);
};
