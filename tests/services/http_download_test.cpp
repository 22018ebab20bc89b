/*
 * Downloads from a loopback server into memory and checks the outcome together with the exact
 * bytes that were written, then does the same for the length query made with HEAD. The fixture
 * gives each kind of answer its own path, and the tests pick paths from it. GoogleTest builds a
 * new fixture for each test, so the requests and connections recorded by the server belong to that
 * test alone.
 */
#include <atomic>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "services/http_download.h"
#include "testing/loopback_http_server.h"

using ferrin::testing::LoopbackHttpServer;
using Outcome = HttpDownloadResult::Outcome;
using Response = LoopbackHttpServer::Response;

namespace
{
// The limit on body size in these tests. /file is exactly this long and must pass, while the
// bodies that are too large have one byte more.
constexpr int64_t cap = 4096;

// A transfer that is to stall is given up on after this; one that is to be answered waits as long
// as the product does, which only a hung machine exceeds.
constexpr int givingUpStallMs = 300;
// Read from default limits, so that the tests follow the product when its value changes.
const int productStallMs = HttpDownloadLimits {}.stallTimeoutMs;

HttpDownloadLimits testLimits (int stallTimeoutMs = productStallMs)
{
    HttpDownloadLimits limits;
    limits.maxBodyBytes = cap;
    limits.connectTimeoutMs = 5000;
    limits.stallTimeoutMs = stallTimeoutMs;
    limits.maxRedirects = 3;
    return limits;
}

// Binary content: every byte value, zeros included.
std::string binary (size_t size)
{
    std::string bytes (size, '\0');
    // Since 7 and 256 share no factor, any 256 bytes in a row hold each value once: 0, 7, 14 and
    // so on, with index 37 giving 259 & 0xFF = 3. A shorter result is also the beginning of a
    // longer one, so binary (10) can stand for the first ten bytes of binary (3000).
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char> ((i * 7) & 0xFF);
    return bytes;
}

struct Fetched
{
    HttpDownloadResult result;
    std::string body;
};

Fetched download (const std::string& url, int stallTimeoutMs = productStallMs)
{
    juce::MemoryOutputStream out;
    const auto result = httpDownload (url, out, testLimits (stallTimeoutMs), {});
    // The size is passed explicitly because the content holds zeros, at which a plain C string
    // would end. The bytes are taken after a failure too, so tests can see what a broken transfer
    // left behind.
    return { result, std::string (static_cast<const char*> (out.getData()), out.getDataSize()) };
}

// Lets the announced length differ from the bytes really sent. With -1 no length is announced, as
// the HEAD test shows by expecting none.
Response withDeclaredLength (std::string body, int64_t declared)
{
    auto r = Response::ok (std::move (body));
    r.declaredLength = declared;
    return r;
}

Response stalling (std::string body)
{
    auto r = Response::ok (std::move (body));
    r.delivery = Response::Delivery::stall;
    // The server stops after this first portion, which is why the stalled row expects exactly ten
    // bytes.
    r.trickleBytes = 10;
    return r;
}

struct HttpDownloadTest : ::testing::Test
{
    HttpDownloadTest()
    {
        server.setResponse ("/file", Response::ok (file));
        server.setResponse ("/moved", Response::redirect ("/file"));
        server.setResponse ("/loop", Response::redirect ("/loop"));
        // This leads back to the same server under a host name that the address rule refuses. Were
        // it followed, /file would show up among the recorded requests.
        server.setResponse ("/away", Response::redirect ("http://localhost:" + std::to_string (server.port()) + "/file"));
        server.setResponse ("/declared-too-large", withDeclaredLength ("x", cap + 1));
        server.setResponse ("/undeclared-too-large", withDeclaredLength (binary (cap + 1), -1));
        server.setResponse ("/undeclared", withDeclaredLength (binary (100), -1));
        server.setResponse ("/missing-but-large", Response::withStatus (404, binary (cap + 1)));
        server.setResponse ("/longer-than-declared", withDeclaredLength (binary (3000), 10));
        server.setResponse ("/stall", stalling (binary (1000)));
        server.setResponse ("/silent", [] {
            Response r;
            r.delivery = Response::Delivery::never;
            return r;
        }());
    }

    std::string url (const std::string& path) const { return server.baseUrl() + path; }

    // Tells whether a request for this exact path reached the server, query included.
    bool requested (const std::string& path) const
    {
        for (const auto& target : server.requestTargets())
            if (target == path)
                return true;
        return false;
    }

    const std::string file = binary (cap);
    LoopbackHttpServer server;
};
} // namespace

TEST_F (HttpDownloadTest, EveryAnswerEndsAsItShould)
{
    struct Case
    {
        std::string path;
        Outcome outcome;
        std::string body;
    };
    // A transfer that is too large must leave the output empty, whether the excess is announced or
    // only found while receiving. A stalled one keeps the bytes that had arrived.
    const Case cases[] = {
        { "/file", Outcome::done, file },
        { "/moved", Outcome::done, file },
        { "/missing", Outcome::httpError, {} },
        // A body that is not the file still counts against the cap, so that none runs on for ever.
        { "/missing-but-large", Outcome::tooLarge, {} },
        { "/loop", Outcome::refusedRedirect, {} },
        { "/away", Outcome::refusedRedirect, {} },
        { "/declared-too-large", Outcome::tooLarge, {} },
        { "/undeclared-too-large", Outcome::tooLarge, {} },
        { "/undeclared", Outcome::done, binary (100) },
        // What arrives past the declared length is not the file.
        { "/longer-than-declared", Outcome::done, binary (10) },
        { "/stall", Outcome::stalled, binary (10) },
        { "/silent", Outcome::stalled, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Only the rows that must stall use the short limit. Each of them has to wait it out in
        // full, while a short limit on the other rows could fail them on a slow machine.
        const auto fetched = download (url (c.path), c.outcome == Outcome::stalled ? givingUpStallMs : productStallMs);
        EXPECT_EQ (fetched.result.outcome, c.outcome) << fetched.result.reason;
        EXPECT_EQ (fetched.body.size(), c.body.size());
        // Compared as a plain condition because EXPECT_EQ would print both binary bodies on
        // failure. The size check above gives the readable hint.
        EXPECT_TRUE (fetched.body == c.body);
        // The reason is empty exactly when the download succeeded, so every failure must explain
        // itself.
        EXPECT_EQ (fetched.result.ok(), fetched.result.reason.isEmpty());
    }
}

TEST_F (HttpDownloadTest, RedirectsAreFollowedAFewTimesAtMost)
{
    download (url ("/loop"));
    int loops = 0;
    for (const auto& target : server.requestTargets())
        loops += target == "/loop" ? 1 : 0;
    // The first request plus three redirects makes four requests for /loop.
    EXPECT_EQ (loops, 1 + testLimits().maxRedirects);
}

TEST_F (HttpDownloadTest, RefusedAddressesAreNeverContacted)
{
    const auto port = std::to_string (server.port());
    // Each address carries the server's own port, so that an attempt to connect could be counted
    // below.
    for (const auto& address : { "http://localhost:" + port + "/file", "http://127.0.0.2:" + port + "/file", "ftp://127.0.0.1:" + port + "/file" })
    {
        SCOPED_TRACE (address);
        EXPECT_EQ (download (address).result.outcome, Outcome::refusedAddress);
        EXPECT_EQ (httpDeclaredLength (address, testLimits(), {}), std::nullopt);
    }

    // A redirect to such an address is refused as well, before it is followed.
    EXPECT_EQ (download (url ("/away")).result.outcome, Outcome::refusedRedirect);
    server.stop();
    EXPECT_FALSE (requested ("/file"));
    // The one connection is the first request for /away. The refused addresses, each tried as a
    // download and as a length query, add none.
    EXPECT_EQ (server.connectionCount(), 1);
}

TEST_F (HttpDownloadTest, NoServerIsAConnectionFailure)
{
    // Starting and stopping a server yields a well-formed address on which nothing listens any
    // more.
    LoopbackHttpServer closed;
    const auto address = closed.baseUrl() + "/file";
    closed.stop();
    const auto fetched = download (address);
    EXPECT_EQ (fetched.result.outcome, Outcome::connectionFailed);
    EXPECT_TRUE (fetched.result.neverStarted());
}

TEST_F (HttpDownloadTest, AStopEndsAStalledTransferWithinAWaitSlice)
{
    // The stall limit of a minute cannot end the transfer within the time allowed below, so only
    // the stop can.
    const auto limits = testLimits (60000);
    std::atomic<bool> stop { false };
    std::atomic<int64_t> stoppedAtMs { 0 };
    const auto started = std::chrono::steady_clock::now();
    const auto msSinceStart = [started] {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started).count();
    };

    juce::MemoryOutputStream out;
    // The callback is asked repeatedly during the transfer. The time is noted once, just before
    // the stop is first reported, so the check below measures the reaction to the stop and not the
    // time the first bytes took.
    const auto result = httpDownload (url ("/stall"), out, limits, [&] {
        // The first bytes have arrived: the server sends nothing more.
        if (! stop && out.getDataSize() > 0)
        {
            stoppedAtMs = msSinceStart();
            stop = true;
        }
        return stop.load();
    });
    EXPECT_EQ (result.outcome, Outcome::stopped);
    // A stop is seen within one wait slice of 50 ms; the bound leaves room for a loaded machine.
    EXPECT_LT (msSinceStart() - stoppedAtMs, 1000);
}

TEST_F (HttpDownloadTest, HeadGivesTheDeclaredLength)
{
    EXPECT_EQ (httpDeclaredLength (url ("/file"), testLimits(), {}), static_cast<int64_t> (file.size()));
    EXPECT_EQ (httpDeclaredLength (url ("/moved"), testLimits(), {}), static_cast<int64_t> (file.size()));
    // Larger than the cap is still a length: the cap is for the body.
    EXPECT_EQ (httpDeclaredLength (url ("/declared-too-large"), testLimits(), {}), cap + 1);
    EXPECT_EQ (httpDeclaredLength (url ("/undeclared"), testLimits(), {}), std::nullopt);
    EXPECT_EQ (httpDeclaredLength (url ("/missing"), testLimits(), {}), std::nullopt);
    // This covers the redirect as well: /moved leads to a second request, which must still be HEAD
    // and not turn into GET.
    for (const auto& method : server.requestMethods())
        EXPECT_EQ (method, "HEAD");
}
