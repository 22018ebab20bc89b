#pragma once

#include <memory>
#include <vector>

#include "jobs/ferrin_task.h"

// The tasks a view listens to. A task may outlive the view: leaving every task before the view goes
// keeps it from calling back into freed memory. Message thread only.
class TaskSubscriptions
{
public:
    explicit TaskSubscriptions (FerrinTask::Listener& owner) : listener (owner) {}
    ~TaskSubscriptions() { leaveAll(); }
    TaskSubscriptions (const TaskSubscriptions&) = delete;
    TaskSubscriptions& operator= (const TaskSubscriptions&) = delete;

    // Listens to the task; tasks that have gone are forgotten on the way, now and then.
    void join (const std::shared_ptr<FerrinTask>& task);
    void leaveAll();

private:
    static constexpr size_t minimumBeforePruning = 16;

    FerrinTask::Listener& listener;
    std::vector<std::weak_ptr<FerrinTask>> tasks;
    size_t keptAfterPruning = minimumBeforePruning;
};
