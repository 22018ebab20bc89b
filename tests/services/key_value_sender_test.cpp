/*
 * Checks how maps of keys and values are queued, turned into query strings and sent one after
 * another. Most tests use a fake client whose shared service can hold requests back and records
 * what was asked, and the last sends through the real client to a loopback server. The order of
 * calls matters: maps sent before the start wait for it, and a stop drops what is queued and ends
 * sending for good.
 */
#include <regex>

#include <gtest/gtest.h>

#include "services/http_client.h"
#include "services/key_value_sender.h"
#include "services/machine_guid.h"
#include "testing/fake_http_client.h"
#include "testing/loopback_http_server.h"
#include "testing/message_pump.h"

using ferrin::testing::FakeClient;
using ferrin::testing::FakeService;
using ferrin::testing::LoopbackHttpServer;
using ferrin::testing::waitUntil;

namespace
{
// The .invalid domain is reserved and never resolves, so a request that went past the fake client
// would reach no host.
constexpr const char* base = "https://service.invalid/products.json";

struct KeyValueSenderTest : ::testing::Test
{
    // The sender owns the client, so the test watches it through this shared service. It is
    // declared first because the sender's initializer uses it.
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    KeyValueSender sender { std::make_unique<FakeClient> (service), base };
};

TEST (KeyValueSenderBuildUrl, WritesThePairsInKeyOrderUnescaped)
{
    EXPECT_EQ (KeyValueSender::buildUrl (base, {}), base);
    EXPECT_EQ (KeyValueSender::buildUrl (base, { { "v", "1" }, { "a", "x" } }), std::string (base) + "?a=x&v=1");
    // Nothing is escaped: the blank and the "&" appear in the address as they are, so callers must
    // pass values that need no escaping.
    EXPECT_EQ (KeyValueSender::buildUrl ("b", { { "k", "a b&c" } }), "b?k=a b&c");
}

TEST (KeyValueSenderParameters, HoldTheProductTheVersionAndTheMachineKey)
{
    const auto key = hashMachineGuid (getMachineGuid());
    // The key is either the text "na" or exactly 16 lower-case hex digits, as regex_match has to
    // cover the whole string.
    EXPECT_TRUE (key == "na" || std::regex_match (key, std::regex ("[0-9a-f]{16}"))) << key;

    // The version is written out here and again in the loopback test, so both must change along
    // with the product's version.
    const KeyValueSender::KeyValueMap ping { { "a", "fe" }, { "h", key }, { "v", "1.10.4" } };
    EXPECT_EQ (makeUsagePingParameters(), ping);

    auto on = ping;
    on["t"] = "1";
    EXPECT_EQ (makeUpdateCheckToggleParameters (true), on);
    on["t"] = "0";
    EXPECT_EQ (makeUpdateCheckToggleParameters (false), on);
}

TEST_F (KeyValueSenderTest, MapsQueuedBeforeTheStartAreSentInOrderOnceEach)
{
    sender.send ({ { "n", "1" } });
    sender.send ({ { "n", "2" } });
    sender.start();
    // Both requests must have returned before the stop, which would otherwise drop the second map.
    ASSERT_TRUE (waitUntil ([&] { return service->returnedCount() == 2; }));
    sender.stop();
    EXPECT_EQ (service->recordedUrls(), (std::vector<std::string> { std::string (base) + "?n=1", std::string (base) + "?n=2" }));
}

TEST_F (KeyValueSenderTest, StopDropsQueuedMapsAndAbandonsTheRequestInFlight)
{
    service->setHold (true);
    sender.start();
    sender.send ({ { "n", "1" } });
    ASSERT_TRUE (waitUntil ([&] { return service->waitingCount() == 1; }));

    // send returns while the request is held
    sender.send ({ { "n", "2" } });
    sender.send ({ { "n", "3" } });
    // Still one: requests go out singly, so the later maps stay queued behind the held one.
    EXPECT_EQ (service->waitingCount(), 1);

    sender.stop();
    // The stop may return before the abandoned request does, so its end is waited for.
    EXPECT_TRUE (waitUntil ([&] { return service->returnedCount() == 1; }));
    EXPECT_EQ (service->recordedUrls().size(), 1u);

    sender.stop(); // twice is safe
    sender.send ({ { "n", "4" } });
    EXPECT_EQ (service->recordedUrls().size(), 1u);
}

// A name lookup that a dead DNS server never answers cannot be interrupted: the owner, torn down on
// the message thread at quit, must not wait for it, and the client must outlive the request.
TEST (KeyValueSenderStop, ReturnsAtOnceWhileARequestIgnoresTheCancelAndTheClientLivesUntilItEnds)
{
    auto service = std::make_shared<FakeService>();
    service->setHold (true);
    // The held request now goes on despite the cancel, which leaves the sender no way to end it
    // early.
    service->honourCancel = false;
    auto sender = std::make_unique<KeyValueSender> (std::make_unique<FakeClient> (service), base);
    sender->start();
    sender->send ({ { "n", "1" } });
    sender->send ({ { "n", "2" } });
    ASSERT_TRUE (waitUntil ([&] { return service->waitingCount() == 1; }));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    // Destroys the sender while the request is still held. The checks below need both halves: a
    // quick return, and a client that is still alive because the request is using it.
    sender.reset();
    const auto waitedMs = juce::Time::getMillisecondCounterHiRes() - before;
    EXPECT_LT (waitedMs, 500.0);
    EXPECT_EQ (service->waitingCount(), 1);
    EXPECT_FALSE (service->clientDestroyed.load());

    // Once released, the request ends and the client may be destroyed. The service outlives it
    // through the test's own pointer, so the record can still be read.
    service->setHold (false);
    ASSERT_TRUE (waitUntil ([&] { return service->clientDestroyed.load(); }));
    EXPECT_EQ (service->recordedUrls().size(), 1u); // the queued map was dropped
}

TEST_F (KeyValueSenderTest, StopBeforeTheStartSendsNothing)
{
    sender.send ({ { "n", "1" } });
    sender.stop();
    EXPECT_TRUE (service->recordedUrls().empty());
}

TEST (KeyValueSenderLoopback, TheQueryStringsArriveExactly)
{
    LoopbackHttpServer server;
    server.setResponse ("/products.json", LoopbackHttpServer::Response::ok ("ignored"));

    HttpClient::Options limits;
    limits.connectTimeoutMs = 20000;
    limits.deadlineMs = 20000;
    KeyValueSender sender (std::make_unique<HttpClient> (limits), server.baseUrl() + "/products.json");
    sender.start();
    sender.send (makeUsagePingParameters());
    sender.send (makeUpdateCheckToggleParameters (true));
    sender.send (makeUpdateCheckToggleParameters (false));
    // All three requests must have arrived before the stop, since it drops queued maps.
    ASSERT_TRUE (waitUntil ([&] { return server.requestTargets().size() == 3; }, 60000));
    sender.stop();

    const auto key = hashMachineGuid (getMachineGuid());
    // The map sorts its keys, so "t" lands between "h" and "v" although it was added last.
    EXPECT_EQ (server.requestTargets(), (std::vector<std::string> {
                                            "/products.json?a=fe&h=" + key + "&v=1.10.4",
                                            "/products.json?a=fe&h=" + key + "&t=1&v=1.10.4",
                                            "/products.json?a=fe&h=" + key + "&t=0&v=1.10.4",
                                        }));
}
} // namespace
