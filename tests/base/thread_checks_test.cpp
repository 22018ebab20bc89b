// A function called on another thread than its header states ends the process with the place named.
#include <thread>

#include <gtest/gtest.h>

#include "base/thread_checks.h"
#include "ui/async_updater_with_capped_frequency.h"

namespace
{
struct Updater : AsyncUpdaterWithCappedFrequency
{
    Updater() : AsyncUpdaterWithCappedFrequency (10) {}
    void handleAsyncUpdate() override {}
};
} // namespace

TEST (ThreadChecksDeathTest, AMessageThreadFunctionOnAnotherThreadEndsTheProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    ASSERT_TRUE (ferrin::threads::checksOn.load());
    Updater updater;
    updater.triggerUpdate (true); // the message thread: fine
    EXPECT_DEATH (std::thread ([&updater] { updater.triggerUpdate (true); }).join(),
                  "triggerUpdate ran outside the message thread");
}

TEST (ThreadChecksDeathTest, AnObjectOfOneThreadUsedFromASecondEndsTheProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    ferrin::threads::OneThread owner;
    const auto use = [&owner] { FERRIN_ASSERT_ONE_THREAD (owner); };
    use();
    use();
    EXPECT_DEATH (std::thread (use).join(), "ran outside the object's one thread");

    // Handed on: the next thread to use it is its thread.
    owner.release();
    std::thread (use).join();
}
