#include "jobs/patient_thread_pool.h"

#include "base/stoppable_thread.h"

#include <condition_variable>
#include <mutex>
#include <vector>

PatientThreadPool::PatientThreadPool (int numberOfThreads) : juce::ThreadPool (numberOfThreads) {}

PatientThreadPool::~PatientThreadPool()
{
    removeAllJobs (true, -1);

    // The pool hands out no thread, so each is caught by a job that runs on it and holds it until
    // every thread is caught: each thread then takes exactly one of these jobs.
    const auto threadCount = static_cast<size_t> (getNumThreads());
    std::mutex catchLock;
    std::condition_variable changed;
    std::vector<juce::Thread*> caught;
    bool released = false;

    for (size_t i = 0; i < threadCount; ++i)
        addJob ([&] {
            std::unique_lock<std::mutex> hold (catchLock);
            caught.push_back (juce::Thread::getCurrentThread());
            changed.notify_all();
            changed.wait (hold, [&] { return released; });
        });

    {
        std::unique_lock<std::mutex> hold (catchLock);
        changed.wait (hold, [&] { return caught.size() == threadCount; });
        released = true;
    }
    changed.notify_all();

    for (auto* thread : caught)
        stopThreadWithoutKill (*thread, -1);
}
