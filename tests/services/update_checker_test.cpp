/*
 * Runs whole update checks against a fake HTTP client and looks at what reaches the listener and
 * when. A test sets the answer in the shared FakeService, starts checks, waits on the service's
 * counters or the recorded events, and often destroys the checker before the final comparison so
 * that no late call can slip in. Holding the request inside the fake makes the blocking and
 * destruction cases repeatable. The hold must be set before the check starts, or the request may
 * already have returned.
 */
#include <algorithm>
#include <atomic>
#include <mutex>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "services/update_checker.h"
#include "testing/fake_http_client.h"
#include "testing/message_pump.h"

using ferrin::testing::FakeClient;
using ferrin::testing::FakeService;
using ferrin::testing::pumpUntil;
using ferrin::testing::waitUntil;

namespace
{
// Keeps the calls as texts in arrival order, so one comparison covers both content and sequence.
// The mutex lets calls arrive on one thread while the test polls from another.
class RecordingListener : public UpdateChecker::Listener
{
public:
    void onUpdatesAvailable (UpdateChecker::ProductData data) override
    {
        const std::lock_guard lock (mutex);
        events.push_back ("available " + data.versionName.toStdString());
    }

    void onUpdateCheckFinished() override
    {
        const std::lock_guard lock (mutex);
        events.push_back ("finished");
    }

    std::vector<std::string> recorded()
    {
        // The return value is copied while the lock is held, so callers can compare it freely as
        // more events arrive.
        const std::lock_guard lock (mutex);
        return events;
    }

private:
    std::mutex mutex;
    std::vector<std::string> events;
};

// The version is pasted in unescaped between quotes that belong to the neighbouring pieces, so it
// must not contain a quote or a backslash.
std::string productList (const std::string& version)
{
    return R"({"products":[{"product_name":"Ferrin","link":"https://example.invalid/ferrin",)"
           R"("versions":{"linux":[{"version_name":")"
        + version + R"(","download_url":"https://example.invalid/d"}]}}]})";
}

// Host names under .invalid never resolve, so a request that bypassed the fake would fail instead
// of reaching a server.
const UpdateChecker::Options testAddresses { "https://release.invalid/products.json",
                                             "https://prerelease.invalid/products.json", 1000 };

struct UpdateCheckerTest : ::testing::Test
{
    // Shared with the client, so the test can still read the counters after the checker and its
    // client are gone.
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    RecordingListener listener;

    std::unique_ptr<UpdateChecker> makeChecker (UpdateChecker::Options options = testAddresses)
    {
        auto checker = std::make_unique<UpdateChecker> (std::make_unique<FakeClient> (service), options);
        // The checker gets a plain pointer to a fixture member. That member outlives the checker,
        // which is a local of the test body.
        checker->addListener (&listener);
        return checker;
    }
};

TEST_F (UpdateCheckerTest, TellsTheListenersWhatTheAnswerHolds)
{
    // An offer newer than 1.10.4 gives both calls, "available" first. An equal version or
    // unreadable text still reports the end of the check, but an empty answer gives no call at
    // all.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases {
        { productList ("1.10.5"), { "available 1.10.5", "finished" } },
        { productList ("1.10.4"), { "finished" } },
        { "not JSON at all", { "finished" } },
        { "", {} },
    };

    for (const auto& entry : cases)
    {
        // Named references instead of a structured binding, because a lambda below captures
        // expected and C++17 does not allow capturing a binding.
        const auto& answer = entry.first;
        const auto& expected = entry.second;
        RecordingListener caseListener;
        auto caseService = std::make_shared<FakeService>();
        caseService->answer = answer;
        {
            UpdateChecker checker (std::make_unique<FakeClient> (caseService), testAddresses);
            checker.addListener (&caseListener);
            checker.checkForUpdates ("Ferrin", "1.10.4");
            // The returned count is the one signal that also works for the empty answer, which
            // produces no event to wait for.
            ASSERT_TRUE (waitUntil ([&] { return caseService->returnedCount() == 1; }));
            // The request returns before the listener is told, so destroying the checker now could
            // cut off events that are still due.
            if (! expected.empty())
                ASSERT_TRUE (waitUntil ([&] { return caseListener.recorded().size() == expected.size(); }));
            // Destruction waits for the check to end, so nothing more can arrive after it.
            checker.removeListener (&caseListener);
        }
        EXPECT_EQ (caseListener.recorded(), expected) << "answer: " << answer;
    }
}

TEST_F (UpdateCheckerTest, KeepsTheLastNonEmptyAnswer)
{
    auto checker = makeChecker();
    // The offered version equals the current one, so this check records exactly one event,
    // "finished".
    service->answer = productList ("1.10.4");
    checker->checkForUpdates ("Ferrin", "1.10.4");
    ASSERT_TRUE (waitUntil ([&] { return listener.recorded().size() == 1; }));
    EXPECT_EQ (checker->getLastAnswer(), productList ("1.10.4"));

    service->answer.clear();
    checker->checkForUpdates ("Ferrin", "1.10.4");
    ASSERT_TRUE (waitUntil ([&] { return service->returnedCount() == 2; }));
    // Ends the second check before the count is read. It stays at 1 because the empty answer adds
    // no event.
    checker.reset();
    EXPECT_EQ (listener.recorded().size(), 1u);
}

TEST_F (UpdateCheckerTest, APreReleaseVersionAsksThePreReleaseAddress)
{
    service->answer = productList ("1.0");
    auto checker = makeChecker();
    checker->checkForUpdates ("Ferrin", "1.11.0-beta1");
    checker->checkForUpdates ("Ferrin", "1.10.4");
    ASSERT_TRUE (waitUntil ([&] { return service->returnedCount() == 2; }));
    checker.reset();

    auto urls = service->recordedUrls();
    ASSERT_EQ (urls.size(), 2u);
    // The checks run one after another but either may start first.
    std::sort (urls.begin(), urls.end());
    // After sorting, "prerelease" comes before "release", whichever check ran first.
    EXPECT_EQ (urls[0], "https://prerelease.invalid/products.json");
    EXPECT_EQ (urls[1], "https://release.invalid/products.json");
}

// JUCE runs timer callbacks on the message thread, so the count rises only while that thread is
// free to handle messages.
struct TickCounter : juce::Timer
{
    std::atomic<int> ticks { 0 };
    void timerCallback() override { ++ticks; }
};

TEST_F (UpdateCheckerTest, TheMessageThreadNeverWaitsForABlockedRequest)
{
    service->answer = productList ("1.10.5");
    service->setHold (true);
    auto checker = makeChecker();

    TickCounter timer;
    timer.startTimer (5);

    checker->checkForUpdates ("Ferrin", "1.10.4");
    ASSERT_TRUE (pumpUntil ([&] { return service->waitingCount() == 1; }));

    // A second check and a read of the answer return while the first request is still held.
    checker->checkForUpdates ("Ferrin", "1.10.4");
    EXPECT_EQ (checker->getLastAnswer(), "");
    // Still 1, not 2: the second check has not reached the client, because checks run one at a
    // time.
    EXPECT_EQ (service->waitingCount(), 1);
    // Read after both calls, so the three further ticks must come while the request is blocked.
    const int ticksBefore = timer.ticks;
    EXPECT_TRUE (pumpUntil ([&] { return timer.ticks >= ticksBefore + 3; }));
    // Confirms that the request was held throughout; otherwise the ticks would prove nothing.
    EXPECT_EQ (service->waitingCount(), 1);

    service->setHold (false);
    // Two checks with two events each. The unmixed pairs below show that the second check reports
    // only after the first has finished.
    ASSERT_TRUE (pumpUntil ([&] { return listener.recorded().size() == 4; }));
    EXPECT_EQ (listener.recorded(), (std::vector<std::string> { "available 1.10.5", "finished", "available 1.10.5", "finished" }));
    timer.stopTimer();
}

TEST_F (UpdateCheckerTest, DestructionAbandonsTheRequestAndNoListenerCallFollows)
{
    service->answer = productList ("1.10.5");
    service->setHold (true);
    auto checker = makeChecker();
    checker->checkForUpdates ("Ferrin", "1.10.4");
    // Stays queued behind the held request, so destruction has to deal with both a running and a
    // pending check.
    checker->checkForUpdates ("Ferrin", "1.10.4");
    ASSERT_TRUE (pumpUntil ([&] { return service->waitingCount() == 1; }));

    checker.reset();
    EXPECT_TRUE (service->cancelled);
    ASSERT_TRUE (waitUntil ([&] { return service->returnedCount() == 1; }));
    // The answer offers 1.10.5 against 1.10.4, so a check that carried on would have recorded
    // events here.
    EXPECT_TRUE (listener.recorded().empty());
}

TEST_F (UpdateCheckerTest, ARequestThatIgnoresTheCancelIsLeftBehindWithoutListenerCalls)
{
    service->answer = productList ("1.10.5");
    service->setHold (true);
    // The fake now keeps holding after a cancel, so only the time limit can end the checker's
    // wait.
    service->honourCancel = false;
    auto options = testAddresses;
    // Shortens the wait in a copy, leaving the shared constant as it is for the other tests.
    options.destructionWaitMs = 50;
    auto checker = makeChecker (options);
    checker->checkForUpdates ("Ferrin", "1.10.4");
    ASSERT_TRUE (pumpUntil ([&] { return service->waitingCount() == 1; }));

    checker.reset(); // returns although the request is still held
    EXPECT_EQ (service->waitingCount(), 1);

    // Lets the left-behind request return; until then its client could not be destroyed and the
    // wait below would fail.
    service->setHold (false);
    // The orphaned check had the answer of a newer version; it ends (releasing the client last)
    // without reaching the listener.
    ASSERT_TRUE (waitUntil ([&] { return service->clientDestroyed.load(); }));
    EXPECT_TRUE (listener.recorded().empty());
}
} // namespace
