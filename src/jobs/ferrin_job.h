#pragma once

#include <atomic>
#include <memory>

#include <juce_core/juce_core.h>

#include "device_api/progress_info.h"
#include "jobs/ferrin_task.h"

// The work for one FerrinTask, run once on the job manager's one-thread pool: a prepare step, then
// a work step. A job class implements the two steps and reports through setStatus and setProgress,
// never by writing the task's status or message itself, so that the job's status (which the
// manager's clean-up reads) and the task agree. Long steps poll shouldStop(). Only exceptions
// derived from std::exception are meant to leave the steps; runJob turns any exception into
// status 4 so that the pool thread survives.
class FerrinJob : public juce::ThreadPoolJob
{
public:
    // Puts the task into status 0 ("Waiting"): a task leaves -1 exactly when a job is made for it.
    explicit FerrinJob (std::shared_ptr<FerrinTask> task);
    ~FerrinJob() override;

    JobStatus runJob() final;

    // Any thread. A failure after the user's cancel says "Cancelled" rather than the text of the
    // operation it stopped, and keeps the furthest progress (and its speed) the job reached.
    void setStatus (int newStatus, const juce::String& message);
    void setProgress (const norvane::midi_rpc::ProgressInfo& info);
    // The user cancelled the task, or the pool asked the job to exit.
    bool shouldStop();

    int getStatus() const { return status.load(); }
    const std::shared_ptr<FerrinTask>& getTask() const { return task; }

protected:
    // Returning false ends the job without the work step; the job has set the final status itself.
    [[nodiscard]] virtual bool prepare() = 0;
    // Returning true with status 3 set makes runJob confirm the success.
    [[nodiscard]] virtual bool doWork() = 0;

    // Only the fraction done, for work that has no progress record.
    void setTaskProgress (float value);

private:
    void endWithException (const char* what);
    juce::String explainedFailure (const juce::String& message) const;
    void keepFurthestProgress();
    void noteProgress (float value);

    std::atomic<int> status { FerrinTaskStatus::waiting };
    std::atomic<float> furthestProgress { 0.0f };
    std::atomic<float> furthestSpeed { 0.0f };
    // The furthest progress short of the whole: what a failed row shows at most.
    std::atomic<float> furthestUnfinished { 0.0f };

protected:
    std::shared_ptr<FerrinTask> task;
};
