/*
 * Turns a task's listener callbacks into a list of entries that tests can compare or count, and
 * names each kind of call for readable failure messages.
 */
#include "testing/task_listener_log.h"

#include <algorithm>

namespace ferrin::testing
{
std::string toString (TaskCall call)
{
    switch (call)
    {
        case TaskCall::retryRequested: return "retryRequested";
        case TaskCall::statusChanged: return "statusChanged";
        case TaskCall::finished: return "finished";
        case TaskCall::speedChanged: return "speedChanged";
        case TaskCall::progressChanged: return "progressChanged";
        case TaskCall::timeLeftChanged: return "timeLeftChanged";
    }
    // Reached just for a value outside the enumerators.
    return "?";
}

TaskListenerLog::TaskListenerLog (std::shared_ptr<FerrinTask> t) : task (std::move (t))
{
    // The task must not be null. Sharing its ownership keeps it alive until the destructor has
    // unsubscribed.
    task->listeners.add (this);
}

TaskListenerLog::~TaskListenerLog()
{
    task->listeners.remove (this);
}

std::vector<TaskCall> TaskListenerLog::calls() const
{
    std::vector<TaskCall> result;
    for (const auto& entry : log)
        result.push_back (entry.call);
    return result;
}

int TaskListenerLog::count (TaskCall call) const
{
    return static_cast<int> (std::count_if (log.begin(), log.end(), [call] (const Entry& e) { return e.call == call; }));
}

void TaskListenerLog::record (TaskCall call, FerrinTask& t)
{
    // Copies the values now, so later changes to the task leave earlier entries as they were.
    log.push_back ({ call, t.status.load(), t.progress.load(), t.getMessage() });
}
} // namespace ferrin::testing
