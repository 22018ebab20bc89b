#include "jobs/task_call_delivery.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

#include "base/thread_checks.h"

namespace
{
struct QueuedTaskCall
{
    std::shared_ptr<FerrinTask> task;
    FerrinTask::ListenerCall call;
};

class DeliveryPacer;

// At most one delivery message is posted and not yet running ("armed") at any time: posting calls
// arm one when none is and the queue is not paced, and a running delivery arms the next before each
// call it delivers while more wait.
//
// A delivery starts the pacer: while it runs ("paced"), calls posted by other threads arm nothing
// and its tick arms a delivery for what has come since. A job reports progress thousands of times
// a second; a message for each would wake the message thread as often, and the job's own thread
// pays for every wake-up in its post. A tick that finds nothing stops the pacer, so the first call
// after a quiet spell is delivered at once and an idle queue costs nothing.
struct TaskCallQueue
{
    std::mutex mutex;
    std::deque<QueuedTaskCall> waiting;
    bool armed = false, paced = false;
    DeliveryPacer* pacer = nullptr; // message thread only
    std::atomic<uint64_t> queued { 0 }, settled { 0 };
    std::atomic<bool> ticksHeld { false };

    // Under the mutex: what no message will deliver any more, handed to the caller to destroy
    // outside the lock (a task's last owner may be among them).
    std::deque<QueuedTaskCall> dropAll()
    {
        armed = false;
        settled += waiting.size();
        return std::exchange (waiting, {});
    }

    // Takes the mutex and drops every waiting call; they are destroyed once it is let go.
    void dropAllWaiting()
    {
        std::deque<QueuedTaskCall> dropped;
        const std::lock_guard<std::mutex> guard (mutex);
        dropped = dropAll();
    }
};

TaskCallQueue& taskCallQueue()
{
    // Never destroyed: a pool thread may post while the program exits.
    static auto* queue = new TaskCallQueue();
    return *queue;
}

bool postDeliveryOrDropAll();

// Lives as long as the message loop: the framework deletes it at shutdown with its timers.
class DeliveryPacer : public juce::Timer,
                      private juce::DeletedAtShutdown
{
public:
    ~DeliveryPacer() override
    {
        stopTimer();
        auto& queue = taskCallQueue();
        queue.pacer = nullptr;
        std::deque<QueuedTaskCall> dropped;
        const std::lock_guard<std::mutex> guard (queue.mutex);
        queue.paced = false;
        // No message loop will deliver what no message has been posted for.
        if (! queue.armed)
            dropped = queue.dropAll();
    }

    // Message thread, at the start of a delivery.
    static void start()
    {
        FERRIN_ASSERT_MESSAGE_THREAD();
        auto& queue = taskCallQueue();
        {
            const std::lock_guard<std::mutex> guard (queue.mutex);
            if (queue.paced)
                return;
            queue.paced = true;
        }
        if (queue.pacer == nullptr)
            queue.pacer = new DeliveryPacer();
        queue.pacer->startTimer (TaskCallDelivery::paceMs);
    }

    void timerCallback() override
    {
        FERRIN_ASSERT_MESSAGE_THREAD();
        auto& queue = taskCallQueue();
        if (queue.ticksHeld)
            return;
        bool stop = false, arm = false;
        {
            const std::lock_guard<std::mutex> guard (queue.mutex);
            stop = queue.waiting.empty();
            queue.paced = ! stop;
            arm = ! stop && ! queue.armed;
            queue.armed = queue.armed || arm;
        }
        // Only the message thread starts the pacer again, so it cannot have started in between.
        if (stop)
            stopTimer();
        else if (arm)
            postDeliveryOrDropAll();
    }
};

class TaskCallDeliveryMessage : public juce::MessageManager::MessageBase
{
public:
    ~TaskCallDeliveryMessage() override
    {
        if (ran)
            return;
        // Discarded undelivered (the message loop has gone): nothing else will deliver the calls.
        taskCallQueue().dropAllWaiting();
    }

    void messageCallback() override
    {
        FERRIN_ASSERT_MESSAGE_THREAD();
        ran = true;
        auto& queue = taskCallQueue();
        {
            const std::lock_guard<std::mutex> guard (queue.mutex);
            queue.armed = false;
        }
        DeliveryPacer::start();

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
            if (armNext && ! postDeliveryOrDropAll())
                armNext = false;

            next.task->listeners.call (next.call, next.task);
            ++queue.settled;

            if (std::chrono::steady_clock::now() >= sliceEnd)
                return;
        }
    }

private:
    bool ran = false;
};

// Posts a delivery message, or drops every waiting call when none can be posted.
bool postDeliveryOrDropAll()
{
    if ((new TaskCallDeliveryMessage())->post())
        return true;
    taskCallQueue().dropAllWaiting();
    return false;
}
} // namespace

bool TaskCallDelivery::post (std::shared_ptr<FerrinTask> task, FerrinTask::ListenerCall call)
{
    // A call the message thread posts (a retry the user asked for) is not paced: it keeps its place
    // among the thread's other messages, and posting it wakes no other thread.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();
    auto& queue = taskCallQueue();
    bool arm = false;
    {
        const std::lock_guard<std::mutex> guard (queue.mutex);
        queue.waiting.push_back ({ std::move (task), call });
        ++queue.queued;
        arm = ! queue.armed && (! queue.paced || onMessageThread);
        queue.armed = queue.armed || arm;
    }
    return ! arm || postDeliveryOrDropAll();
}

uint64_t TaskCallDelivery::getQueuedCount()
{
    return taskCallQueue().queued.load();
}

uint64_t TaskCallDelivery::getSettledCount()
{
    return taskCallQueue().settled.load();
}

bool TaskCallDelivery::isPaced()
{
    auto& queue = taskCallQueue();
    const std::lock_guard<std::mutex> guard (queue.mutex);
    return queue.paced;
}

TaskCallDelivery::ScopedHeldTicks::ScopedHeldTicks()
{
    taskCallQueue().ticksHeld = true;
}

TaskCallDelivery::ScopedHeldTicks::~ScopedHeldTicks()
{
    taskCallQueue().ticksHeld = false;
}
