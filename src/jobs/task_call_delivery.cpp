#include "jobs/task_call_delivery.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

namespace
{
struct QueuedTaskCall
{
    std::shared_ptr<FerrinTask> task;
    FerrinTask::ListenerCall call;
};

// At most one delivery message is posted and not yet running ("armed") at any time: posting calls
// arm one when none is, and a running delivery arms the next before each call it delivers while
// more wait.
struct TaskCallQueue
{
    std::mutex mutex;
    std::deque<QueuedTaskCall> waiting;
    bool armed = false;
    std::atomic<uint64_t> queued { 0 }, settled { 0 };

    // Under the mutex: what no message will deliver any more, handed to the caller to destroy
    // outside the lock (a task's last owner may be among them).
    std::deque<QueuedTaskCall> dropAll()
    {
        armed = false;
        settled += waiting.size();
        return std::exchange (waiting, {});
    }
};

TaskCallQueue& taskCallQueue()
{
    // Never destroyed: a pool thread may post while the program exits.
    static auto* queue = new TaskCallQueue();
    return *queue;
}

class TaskCallDeliveryMessage : public juce::MessageManager::MessageBase
{
public:
    ~TaskCallDeliveryMessage() override
    {
        if (ran)
            return;
        // Discarded undelivered (the message loop has gone): nothing else will deliver the calls.
        auto& queue = taskCallQueue();
        std::deque<QueuedTaskCall> dropped;
        {
            const std::lock_guard<std::mutex> guard (queue.mutex);
            dropped = queue.dropAll();
        }
    }

    void messageCallback() override
    {
        ran = true;
        auto& queue = taskCallQueue();
        {
            const std::lock_guard<std::mutex> guard (queue.mutex);
            queue.armed = false;
        }

        const auto sliceEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds (TaskCallDelivery::sliceMs);
        for (;;)
        {
            QueuedTaskCall next;
            bool armNext = false;
            {
                const std::lock_guard<std::mutex> guard (queue.mutex);
                if (queue.waiting.empty())
                    return;
                next = std::move (queue.waiting.front());
                queue.waiting.pop_front();
                armNext = ! queue.waiting.empty() && ! queue.armed;
                queue.armed = queue.armed || armNext;
            }
            if (armNext && ! postOrDropAll())
                armNext = false;

            next.task->listeners.call (next.call, next.task);
            ++queue.settled;

            if (std::chrono::steady_clock::now() >= sliceEnd)
                return;
        }
    }

    // Posts a delivery message, or drops every waiting call when none can be posted.
    static bool postOrDropAll()
    {
        if ((new TaskCallDeliveryMessage())->post())
            return true;
        auto& queue = taskCallQueue();
        std::deque<QueuedTaskCall> dropped;
        {
            const std::lock_guard<std::mutex> guard (queue.mutex);
            dropped = queue.dropAll();
        }
        return false;
    }

private:
    bool ran = false;
};
} // namespace

bool TaskCallDelivery::post (std::shared_ptr<FerrinTask> task, FerrinTask::ListenerCall call)
{
    auto& queue = taskCallQueue();
    bool arm = false;
    {
        const std::lock_guard<std::mutex> guard (queue.mutex);
        queue.waiting.push_back ({ std::move (task), call });
        ++queue.queued;
        arm = ! queue.armed;
        queue.armed = true;
    }
    return ! arm || TaskCallDeliveryMessage::postOrDropAll();
}

uint64_t TaskCallDelivery::getQueuedCount()
{
    return taskCallQueue().queued.load();
}

uint64_t TaskCallDelivery::getSettledCount()
{
    return taskCallQueue().settled.load();
}
