#include "explorers/task_subscriptions.h"

#include <algorithm>

void TaskSubscriptions::join (const std::shared_ptr<FerrinTask>& task)
{
    task->listeners.add (&listener);
    tasks.erase (std::remove_if (tasks.begin(), tasks.end(), [] (auto& weak) { return weak.expired(); }), tasks.end());
    tasks.push_back (task);
}

void TaskSubscriptions::leaveAll()
{
    for (auto& weak : tasks)
        if (auto task = weak.lock())
            task->listeners.remove (&listener);
    tasks.clear();
}
