#include "jobs/patient_thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "base/thread_niceness.h"

#include "testing/message_pump.h"

namespace
{
// Every thread is caught by exactly one of the closing jobs; a miscount would leave the destructor
// waiting for ever or a thread running after it.
TEST (PatientThreadPool, DestructionAsksRunningJobsToExitAndEndsEveryThread)
{
    for (const int threads : { 1, 2, 4 })
    {
        std::atomic<int> started { 0 }, askedToExit { 0 };
        {
            PatientThreadPool pool (threads);
            for (int i = 0; i < threads; ++i)
                pool.addJob ([&] {
                    ++started;
                    while (! juce::ThreadPoolJob::getCurrentThreadPoolJob()->shouldExit())
                        juce::Thread::sleep (1);
                    ++askedToExit;
                });
            ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return started.load() == threads; }));
        }
        EXPECT_EQ (askedToExit.load(), threads) << threads << " threads";
    }
}

// A pool doing background work runs below the thread that made it from its very first job on,
// whichever of its threads takes a job.
TEST (PatientThreadPool, EveryThreadRunsAtTheNicenessAskedForFromItsFirstJob)
{
    for (const int niceness : { 0, 10 })
    {
        std::mutex lock;
        std::set<int> seen;
        {
            PatientThreadPool pool (3, niceness);
            for (int i = 0; i < 30; ++i)
                pool.addJob ([&] {
                    const std::lock_guard<std::mutex> hold (lock);
                    seen.insert (threadNiceness());
                });
            ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return pool.getNumJobs() == 0; }));
        }
        EXPECT_EQ (seen, std::set<int> { std::min (threadNiceness() + niceness, 19) }) << niceness;
    }
}
} // namespace
