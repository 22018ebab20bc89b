#include "jobs/patient_thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>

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
} // namespace
