/*
 * Checks which addresses may be requested or reached by redirect, then makes real requests to
 * loopback servers. The fixture sets up one response per path, and each row names a path and the
 * body the client must return, where an empty body stands for any failure. Most requests run on a
 * second thread while the test thread pumps messages, so that a blocked message thread shows up as
 * missing timer ticks. Where a server must not be contacted, its connection count is read after it
 * is stopped.
 */
#include <future>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "services/http_address_rule.h"
#include "services/http_client.h"
#include "services/update_checker.h"
#include "testing/loopback_http_server.h"
#include "testing/message_pump.h"

using ferrin::testing::LoopbackHttpServer;
using ferrin::testing::pumpUntil;
using Response = LoopbackHttpServer::Response;

namespace
{
TEST (HttpAddressRule, HttpsAnywherePlainHttpOnlyTo127001)
{
    const std::vector<std::pair<std::string, bool>> cases {
        { "https://update.example.com/products.json", true },
        { "HTTPS://update.example.com/", true },
        { "https://update.example.com:8443/p?a=1&b=2", true },
        { "http://127.0.0.1/products.json", true },
        { "http://127.0.0.1:8080/x?y=z", true },
        { "http://127.0.0.1", true },
        { "http://127.0.0.2:8080/", false },
        { "http://localhost:8080/", false },
        { "http://example.com/", false },
        { "http://127.0.0.1.example.com/", false },
        { "http://127.0.0.1:80x/", false },
        { "http://127.0.0.1:/", false },
        { "http://127.0.0.1@example.com/", false },
        { "https://user@example.com/", false },
        { "http://[::1]/", false },
        { "file:///etc/passwd", false },
        { "ftp://example.com/", false },
        { "/products.json", false },
        { "", false },
        { "https://", false },
        { "https://example.com/\r\nHost: x", false },
        { "https://example.com\\@127.0.0.1/", false },
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ (isAllowedHttpAddress (url), allowed) << url;
}

TEST (HttpAddressRule, RedirectsPassTheRuleAndNeverLeaveHttps)
{
    EXPECT_TRUE (isAllowedRedirect ("https://a.example/", "https://b.example/"));
    EXPECT_TRUE (isAllowedRedirect ("http://127.0.0.1:5/", "http://127.0.0.1:6/"));
    EXPECT_TRUE (isAllowedRedirect ("http://127.0.0.1:5/", "https://b.example/"));
    EXPECT_FALSE (isAllowedRedirect ("https://a.example/", "http://127.0.0.1:6/"));
    EXPECT_FALSE (isAllowedRedirect ("http://127.0.0.1:5/", "http://127.0.0.2:6/"));
    EXPECT_FALSE (isAllowedRedirect ("https://a.example/", "file:///etc/passwd"));
}

TEST (HttpAddressRule, RedirectTargetsResolveAgainstTheAnsweringAddress)
{
    const std::string base = "http://127.0.0.1:9/a/b?q=1";
    const std::vector<std::pair<std::string, std::string>> cases {
        { "https://elsewhere.example/x", "https://elsewhere.example/x" },
        { "/root?z", "http://127.0.0.1:9/root?z" },
        { "sibling", "http://127.0.0.1:9/a/sibling" },
        { "//other.example/p", "http://other.example/p" },
        { "/x?u=https://y", "http://127.0.0.1:9/x?u=https://y" },
    };
    for (const auto& [location, expected] : cases)
        EXPECT_EQ (resolveRedirectTarget (base, location), expected) << location;
    // An empty location gives no target at all, rather than the base again.
    EXPECT_EQ (resolveRedirectTarget (base, ""), std::nullopt);
    // A base without a path still needs a slash before the name, or the port and the name would
    // run together as "9x".
    EXPECT_EQ (resolveRedirectTarget ("http://127.0.0.1:9", "x"), "http://127.0.0.1:9/x");
}

HttpClient::Options testLimits (int connectTimeoutMs, int deadlineMs)
{
    // The fixture's responses are built around these two bounds: bodies of 4096 and 4097 bytes,
    // and redirect chains of three and four hops. Change a bound and those responses must change
    // with it.
    HttpClient::Options o;
    o.connectTimeoutMs = connectTimeoutMs;
    o.deadlineMs = deadlineMs;
    o.maxBodyBytes = 4096;
    o.maxRedirects = 3;
    return o;
}

// For rows that expect an answer: only a hung system reaches these.
HttpClient::Options generousLimits()
{
    return testLimits (20000, 20000);
}

// For rows about giving up.
HttpClient::Options shortLimits()
{
    return testLimits (1000, 2000);
}

// Time that a request given up by its limits may take beyond them: curl notices a cancel within one
// of its waits (under a second) and a loaded machine adds its own delay.
constexpr double slackMs = 5000;

// JUCE delivers timer callbacks through the message loop, so a count above zero shows that
// messages were still handled during the request.
struct TickCounter : juce::Timer
{
    int ticks = 0;
    void timerCallback() override { ++ticks; }
};

struct Fetch
{
    std::string body;
    double elapsedMs = 0;
    int timerTicks = 0;
};

// Runs the request on another thread while the message thread is pumped with a timer ticking.
Fetch fetchWhilePumping (HttpClient& client, const std::string& url)
{
    TickCounter timer;
    timer.startTimer (10);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The lambda borrows the client and the address, which is sound because future.get() below
    // waits for the request before this function returns.
    auto future = std::async (std::launch::async, [&] { return client.get (url); });
    // A wait of zero only polls, so the pump is not blocked between checks. The limit of 60000
    // lies well above the longest deadline used with this helper, 20000.
    const bool ended = pumpUntil ([&] { return future.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                                  60000);
    timer.stopTimer();
    // ASSERT_TRUE cannot be used in a function that returns a value. After a failure here,
    // future.get() still blocks until the request ends.
    EXPECT_TRUE (ended);
    Fetch f;
    f.body = future.get();
    f.elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    f.timerTicks = timer.ticks;
    return f;
}

struct Row
{
    const char* name;
    std::string path;
    std::string expectedBody;
    bool aboutTheDeadline = false; // short limits, and the row must end within them
};

// GoogleTest finds this by its name and argument types, and prints the row's name in messages
// instead of the raw bytes of the struct.
void PrintTo (const Row& row, std::ostream* os)
{
    *os << row.name;
}

class HttpClientLoopback : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        server.setResponse ("/ok", Response::ok ("hello"));
        server.setResponse ("/not-found", Response::withStatus (404, "missing page"));
        server.setResponse ("/error", Response::withStatus (500, "server error page"));

        Response silent;
        silent.delivery = Response::Delivery::never;
        server.setResponse ("/silent", silent);

        // 200 bytes a second: fast enough for curl's own low-speed check, far too slow for the deadline.
        auto trickle = Response::ok (std::string (4000, 'x'));
        // 4000 bytes in portions of 20 make 200 portions, one every 100 ms, so the whole body
        // would take about 20 seconds against a deadline of 2.
        trickle.delivery = Response::Delivery::trickle;
        trickle.trickleBytes = 20;
        trickle.trickleIntervalMs = 100;
        server.setResponse ("/trickle", trickle);

        server.setResponse ("/at-cap", Response::ok (std::string (4096, 'c')));
        server.setResponse ("/past-cap", Response::ok (std::string (4097, 'c')));

        // The number in each path is the count of redirects before /ok: /r3 needs three, which is
        // the bound, and /r4 one more. The hops also mix status codes and forms of location:
        // absolute path, relative name and full address.
        server.setResponse ("/r1", Response::redirect ("/ok"));
        server.setResponse ("/r2", Response::redirect ("r1", 301));
        server.setResponse ("/r3", Response::redirect (server.baseUrl() + "/r2", 307));
        server.setResponse ("/r4", Response::redirect ("/r3", 308));
        server.setResponse ("/loop", Response::redirect ("/loop"));
        // This target would answer with a body that is not empty, so following the redirect would
        // fail both the body check and the connection count.
        server.setResponse ("/away", Response::redirect (other.baseUrl() + "/ok"));
        other.setResponse ("/ok", Response::ok ("must not be fetched"));
    }

    LoopbackHttpServer server;
    // A server really listens on this second loopback address, so zero connections means that the
    // client refused to go there, not that nothing could be reached.
    LoopbackHttpServer other { "127.0.0.2" };
};

TEST_P (HttpClientLoopback, EndsWithinItsLimitWhileTheMessageThreadRuns)
{
    const auto& row = GetParam();
    const auto options = row.aboutTheDeadline ? shortLimits() : generousLimits();
    HttpClient client (options);
    const auto fetch = fetchWhilePumping (client, server.baseUrl() + row.path);

    EXPECT_EQ (fetch.body, row.expectedBody);
    // For a row with short limits this allows 2000 + 5000 = 7000 ms, for the others 25000 ms.
    EXPECT_LT (fetch.elapsedMs, options.deadlineMs + slackMs);
    EXPECT_GT (fetch.timerTicks, 0);
    // Checked for each row, though only /away points to the second server.
    other.stop();
    EXPECT_EQ (other.connectionCount(), 0);
}

// The error pages and the body past the cap are expected as empty: an error's text is not passed
// on, and a body that is too long is dropped whole, not cut at 4096. GoogleTest builds test names
// from the row names, so these must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P (
    Modes, HttpClientLoopback,
    ::testing::Values (Row { "Ok", "/ok", "hello" },
                       Row { "NotFound", "/not-found", "" },
                       Row { "ServerError", "/error", "" },
                       Row { "NeverAnswers", "/silent", "", true },
                       Row { "TrickledPastTheDeadline", "/trickle", "", true },
                       Row { "BodyAtTheCap", "/at-cap", std::string (4096, 'c') },
                       Row { "BodyPastTheCap", "/past-cap", "" },
                       Row { "RedirectsWithinTheBound", "/r3", "hello" },
                       Row { "RedirectsBeyondTheBound", "/r4", "" },
                       Row { "RedirectLoop", "/loop", "" },
                       Row { "RedirectToPlainHttpElsewhere", "/away", "" }),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST (HttpClientLoopbackFailures, ARefusedPortGivesAnEmptyAnswer)
{
    int port = 0;
    {
        // Port 0 lets the system choose a free port. The inner scope closes the listener before
        // the request; were it still open, the connection would be accepted by the system and the
        // request would wait instead of being refused.
        juce::StreamingSocket probe;
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        port = probe.getBoundPort();
    }
    HttpClient client (generousLimits());
    const auto fetch = fetchWhilePumping (client, "http://127.0.0.1:" + std::to_string (port) + "/ok");
    EXPECT_EQ (fetch.body, "");
}

TEST (HttpClientLoopbackFailures, RefusedAddressesAreNeverContacted)
{
    LoopbackHttpServer other ("127.0.0.2");
    other.setResponse ("/ok", Response::ok ("must not be fetched"));
    HttpClient client (generousLimits());
    EXPECT_EQ (client.get (other.baseUrl() + "/ok"), "");
    EXPECT_EQ (client.get ("file:///etc/hostname"), "");
    other.stop();
    EXPECT_EQ (other.connectionCount(), 0);
}

TEST (HttpClientLoopbackFailures, CancelAbandonsTheRequestInFlightAndRefusesLaterOnes)
{
    LoopbackHttpServer server;
    Response silent;
    silent.delivery = Response::Delivery::never;
    server.setResponse ("/silent", silent);
    server.setResponse ("/ok", Response::ok ("hello"));

    // Both limits lie far above the 5000 ms allowed below, so an end within that time can only
    // come from the cancel.
    HttpClient::Options patient;
    patient.connectTimeoutMs = 30000;
    patient.deadlineMs = 60000;
    HttpClient client (patient);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto future = std::async (std::launch::async, [&] { return client.get (server.baseUrl() + "/silent"); });
    // Waits until the server has seen the request, so that the cancel meets one in flight and not
    // one still to begin.
    ASSERT_TRUE (pumpUntil ([&] { return server.requestTargets().size() == 1; }));
    client.cancel();
    ASSERT_TRUE (pumpUntil ([&] { return future.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }));
    EXPECT_EQ (future.get(), "");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, slackMs);

    // A cancel lasts: /ok would answer "hello", but the client no longer asks. The single
    // connection counted below is the one for /silent.
    EXPECT_EQ (client.get (server.baseUrl() + "/ok"), "");
    server.stop();
    EXPECT_EQ (server.connectionCount(), 1);
}

// Counts both callbacks separately, so that a check which finishes without a result can be told
// from one that reports updates. The counters are atomic, so they can be read whichever thread the
// callbacks run on.
class FinishRecorder : public UpdateChecker::Listener
{
public:
    void onUpdatesAvailable (UpdateChecker::ProductData) override { ++available; }
    void onUpdateCheckFinished() override { ++finished; }
    std::atomic<int> available { 0 }, finished { 0 };
};

TEST (HttpClientLoopbackFailures, MalformedJsonEndsTheCheckWithOnlyItsFinish)
{
    LoopbackHttpServer server;
    // The text breaks off inside the first product. The transfer itself succeeds with a full body,
    // so the failure arises in reading the JSON and not in the client.
    server.setResponse ("/products.json", Response::ok ("{\"products\": [ {\"product_name\": \"Ferrin\", "));

    FinishRecorder listener;
    {
        UpdateChecker::Options addresses;
        addresses.releaseUrl = server.baseUrl() + "/products.json";
        // With the same address for both, the check meets the broken text whichever of the two it
        // asks for.
        addresses.prereleaseUrl = addresses.releaseUrl;
        UpdateChecker checker (std::make_unique<HttpClient> (generousLimits()), addresses);
        checker.addListener (&listener);
        checker.checkForUpdates ("Ferrin", "1.10.4");
        ASSERT_TRUE (pumpUntil ([&] { return listener.finished == 1; }, 60000));
        // The listener is removed before the checker goes, and the counts are read again once the
        // checker is destroyed, so a late second callback would be noticed.
        checker.removeListener (&listener);
    }
    EXPECT_EQ (listener.available, 0);
    EXPECT_EQ (listener.finished, 1);
}
} // namespace
