#include "explorers/task_subscriptions.h"

#include <algorithm>

#include "base/thread_checks.h"

void TaskSubscriptions::join (const std::shared_ptr<FerrinTask>& task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    task->listeners.add (&listener);
    // Gone tasks are forgotten once the list has doubled since the last time: each join then costs
    // the same however many tasks a long queue has passed by.
    if (tasks.size() >= 2 * keptAfterPruning)
    {
        tasks.erase (std::remove_if (tasks.begin(), tasks.end(), [] (auto& weak) { return weak.expired(); }), tasks.end());
        keptAfterPruning = std::max<size_t> (tasks.size(), minimumBeforePruning);
    }
    tasks.push_back (task);
}

void TaskSubscriptions::leaveAll()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (auto& weak : tasks)
        if (auto task = weak.lock())
            task->listeners.remove (&listener);
    tasks.clear();
}
