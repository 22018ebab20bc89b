#pragma once

// Records the listener calls of one FerrinTask, in the order they arrive on the message thread,
// with what the task held at that moment. Subscribes on construction and unsubscribes on
// destruction; create, read and destroy it on the message thread.
//
//     TaskListenerLog log (task);
//     ... run a job (job_runner.h) ...
//     EXPECT_EQ (log.calls(), (std::vector<TaskCall> { TaskCall::statusChanged, TaskCall::finished }));
//     EXPECT_EQ (log.count (TaskCall::finished), 2);

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "jobs/ferrin_task.h"

namespace ferrin::testing
{
enum class TaskCall
{
    retryRequested,
    statusChanged,
    finished,
    speedChanged,
    progressChanged,
    timeLeftChanged
};

std::string toString (TaskCall call);
inline std::ostream& operator<< (std::ostream& out, TaskCall call) { return out << toString (call); }

class TaskListenerLog : public FerrinTask::Listener
{
public:
    struct Entry
    {
        TaskCall call;
        int status;     // the task's status when the call arrived
        float progress; // the task's progress when the call arrived
        juce::String message;
    };

    explicit TaskListenerLog (std::shared_ptr<FerrinTask> task);
    ~TaskListenerLog() override;

    const std::vector<Entry>& entries() const { return log; }
    std::vector<TaskCall> calls() const;
    int count (TaskCall call) const;
    void clear() { log.clear(); }

    void retryRequested (std::shared_ptr<FerrinTask> t) override { record (TaskCall::retryRequested, *t); }
    void statusChanged (std::shared_ptr<FerrinTask> t) override { record (TaskCall::statusChanged, *t); }
    void finished (std::shared_ptr<FerrinTask> t) override { record (TaskCall::finished, *t); }
    void speedChanged (std::shared_ptr<FerrinTask> t) override { record (TaskCall::speedChanged, *t); }
    void progressChanged (std::shared_ptr<FerrinTask> t) override { record (TaskCall::progressChanged, *t); }
    void timeLeftChanged (std::shared_ptr<FerrinTask> t) override { record (TaskCall::timeLeftChanged, *t); }

private:
    void record (TaskCall call, FerrinTask& t);

    std::shared_ptr<FerrinTask> task;
    std::vector<Entry> log;
};
} // namespace ferrin::testing
