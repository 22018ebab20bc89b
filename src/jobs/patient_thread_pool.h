#pragma once

#include <functional>

#include <juce_core/juce_core.h>

// A thread pool whose destruction waits for its threads without a time limit.
//
// juce::ThreadPool gives each thread 500 ms to notice the exit request and then kills it; on a
// starved machine the kill lands in the middle of the thread's own code (and its memory is freed
// under it). The pool's jobs all end soon after they are asked to, so an unlimited wait cannot hang.
class PatientThreadPool : public juce::ThreadPool
{
public:
    // `niceness`: how much nicer than the constructing thread every thread of the pool runs
    // (makeThisThreadNicer), set before the pool takes its first job.
    explicit PatientThreadPool (int numberOfThreads, int niceness = 0);
    ~PatientThreadPool();

private:
    // Runs `onEachThread` once on every thread of the pool, which must hold no other job, and
    // returns once all have: each thread is caught by a job that holds it until every one is.
    std::vector<juce::Thread*> catchEveryThread (const std::function<void()>& onEachThread);

    JUCE_DECLARE_NON_COPYABLE (PatientThreadPool)
};
