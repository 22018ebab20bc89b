#include "jobs/patient_thread_pool.h"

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
    std::mutex lock;
    std::condition_variable changed;
    std::vector<juce::Thread*> threads;
    bool released = false;

    for (size_t i = 0; i < threadCount; ++i)
        addJob ([&] {
            std::unique_lock<std::mutex> hold (lock);
            threads.push_back (juce::Thread::getCurrentThread());
            changed.notify_all();
            changed.wait (hold, [&] { return released; });
        });

    {
        std::unique_lock<std::mutex> hold (lock);
        changed.wait (hold, [&] { return threads.size() == threadCount; });
        // Asked before they let go of their job, so that none looks for another.
        for (auto* thread : threads)
            thread->signalThreadShouldExit();
        released = true;
    }
    changed.notify_all();

    for (auto* thread : threads)
        thread->waitForThreadToExit (-1);
}
