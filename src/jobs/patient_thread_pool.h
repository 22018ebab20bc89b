#pragma once

#include <juce_core/juce_core.h>

// A thread pool whose destruction waits for its threads without a time limit.
//
// juce::ThreadPool gives each thread 500 ms to notice the exit request and then kills it; on a
// starved machine the kill lands in the middle of the thread's own code (and its memory is freed
// under it). The pool's jobs all end soon after they are asked to, so an unlimited wait cannot hang.
class PatientThreadPool : public juce::ThreadPool
{
public:
    explicit PatientThreadPool (int numberOfThreads);
    ~PatientThreadPool();

private:
    JUCE_DECLARE_NON_COPYABLE (PatientThreadPool)
};
