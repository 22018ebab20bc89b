#include <atomic>
#include <csignal>
#include <iostream>

#include "base/thread_checks.h"
#include "services/http_client.h"
#include "testing/ui/virtual_display.h"
#include "testing/ui/window_atoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
// A thread stopped by force can die holding a lock: any test during which JUCE had to kill a
// thread fails, whatever it asserted itself.
class ForcedKillGuard : public juce::Logger, public ::testing::EmptyTestEventListener
{
public:
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (message.contains ("killing thread by force"))
            ++kills;
    }

    void OnTestStart (const ::testing::TestInfo&) override { kills = 0; }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        if (kills > 0)
            ADD_FAILURE() << "A thread was killed by force during this test";
    }

private:
    std::atomic<int> kills { 0 };
};
} // namespace

int main (int argc, char** argv)
{
    // A socket peer that goes away must not end the test run.
    std::signal (SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest (&argc, argv);
    // Started by ctest alone, a GUI test has no display: it brings its own.
    if (! ::testing::GTEST_FLAG (list_tests))
        ferrin::testing::ensureDisplay();
    ferrin::testing::prepareDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI juce;
    // A function that runs on another thread than its header states fails its test at once.
    ferrin::threads::checksOn = true;

    auto* guard = new ForcedKillGuard(); // owned by gtest's listener list
    juce::Logger::setCurrentLogger (guard);
    ::testing::UnitTest::GetInstance()->listeners().Append (guard);

    const int result = RUN_ALL_TESTS();
    // Requests that tests abandoned end on their own threads; the static destructors must not run
    // under them.
    if (! HttpClient::waitForEveryRequestToEnd (30000))
        std::cerr << "HTTP requests still running after 30 s: the static destructors may run under them" << std::endl;
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
