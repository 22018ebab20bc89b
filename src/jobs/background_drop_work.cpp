#include "jobs/background_drop_work.h"

#include "base/thread_checks.h"
#include "base/thread_niceness.h"

BackgroundDropWork::~BackgroundDropWork()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    *alive = false;
    stopping = true;
    // Work looks at `stopping` before every entry or file, so waiting for it cannot hang.
    if (worker.joinable())
        worker.join();
}

void BackgroundDropWork::startErased (std::function<std::function<void()> (const ShouldStop&)> walk)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    ++unfinished;
    auto job = [this, walk = std::move (walk), alive = alive] {
        const ShouldStop shouldStop = [this] { return stopping.load(); };
        auto handOver = walk (shouldStop);
        if (shouldStop())
            return;
        // `this` is used only while `alive` says the owner is still there, on the message thread.
        juce::MessageManager::callAsync ([this, alive, handOver = std::move (handOver)] {
            if (! *alive)
                return;
            --unfinished;
            handOver();
        });
    };

    const std::lock_guard<std::mutex> guard (queueLock);
    queued.push_back (std::move (job));
    if (threadRunning)
        return;
    // The previous thread has found nothing left and is ending (or has ended).
    if (worker.joinable())
        worker.join();
    threadRunning = true;
    worker = std::thread ([this] { runQueued(); });
}

void BackgroundDropWork::runQueued()
{
    // Below the window: on a busy machine a walk of 100,000 files kept the message thread from
    // being scheduled for 30-90 ms at a time, while it had nothing to do but paint and take input.
    makeThisThreadNicer (workNiceness);
    for (;;)
    {
        std::function<void()> job;
        {
            const std::lock_guard<std::mutex> guard (queueLock);
            if (queued.empty() || stopping.load())
            {
                threadRunning = false;
                return;
            }
            job = std::move (queued.front());
            queued.pop_front();
        }
        job();
    }
}
