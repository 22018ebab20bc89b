#include "jobs/patient_thread_pool.h"

#include "base/stoppable_thread.h"
#include "base/thread_niceness.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

PatientThreadPool::PatientThreadPool (int numberOfThreads, int niceness) : juce::ThreadPool (numberOfThreads)
{
    if (niceness > 0)
        catchEveryThread ([niceness] { makeThisThreadNicer (niceness); });
}

PatientThreadPool::~PatientThreadPool()
{
    removeAllJobs (true, -1);
    for (auto* thread : catchEveryThread ({}))
        stopThreadWithoutKill (*thread, -1);
}

std::vector<juce::Thread*> PatientThreadPool::catchEveryThread (const std::function<void()>& onEachThread)
{
    // The pool hands out no thread, so each is caught by one of these jobs, which holds it until
    // every thread is caught: each thread then takes exactly one of them. The jobs share what they
    // wait on, as they may still be waking when this returns.
    struct Catch
    {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<juce::Thread*> caught;
        bool released = false;
    };
    const auto state = std::make_shared<Catch>();
    const auto threadCount = static_cast<size_t> (getNumThreads());
    for (size_t i = 0; i < threadCount; ++i)
        addJob ([state, onEachThread] {
            if (onEachThread)
                onEachThread();
            std::unique_lock<std::mutex> hold (state->lock);
            state->caught.push_back (juce::Thread::getCurrentThread());
            state->changed.notify_all();
            state->changed.wait (hold, [&] { return state->released; });
        });

    std::unique_lock<std::mutex> hold (state->lock);
    state->changed.wait (hold, [&] { return state->caught.size() == threadCount; });
    state->released = true;
    state->changed.notify_all();
    return state->caught;
}
