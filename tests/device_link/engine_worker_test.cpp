// End to end through the request worker; built once the worker exists in the tree.
#if __has_include("device_link/rpc_worker.h")

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <random>

#include "device_link/am_async_communicator.h"
#include "device_link/rpc_worker.h"
#include "testing/engine_peer.h"
#include "testing/log_capture.h"
#include "testing/message_pump.h"

using namespace norvane::midi_rpc;
using ferrin::testing::Bytes;
using ferrin::testing::EnginePeer;
using ferrin::testing::waitUntil;

namespace
{
// The compressible form repeats the values 0 to 12. As the generator is seeded from the size, a
// request of a given size has the same payload in each run.
std::shared_ptr<norvane::MidiRpcMessage> workerRequest (size_t n, bool compressible)
{
    auto message = std::make_shared<norvane::MidiRpcMessage> (uint8_t { 0x60 });
    std::mt19937 gen (static_cast<unsigned> (n) + 11);
    Bytes payload (n);
    for (size_t i = 0; i < n; ++i)
        payload[i] = compressible ? static_cast<uint8_t> (i % 13) : static_cast<uint8_t> (gen());
    message->writeBlock (payload.data(), static_cast<int> (n));
    return message;
}

struct Replies
{
    std::mutex lock;
    // Keyed by the request's sequence number, so a second answer to the same request replaces the
    // first and does not raise count(). The count is therefore the number of distinct requests
    // answered.
    std::map<uint16_t, Bytes> byAnsweredSeqNr;

    std::function<void (norvane::MidiRpcMessage&)> recorder()
    {
        // The callback holds a bare this, so it may run only while this object exists. One
        // recorder serves many calls, since the reply itself says which request it answers.
        return [this] (norvane::MidiRpcMessage& reply) {
            const std::lock_guard<std::mutex> hold (lock);
            byAnsweredSeqNr[reply.getAnsweredSeqNr()] = reply.data;
        };
    }
    size_t count()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return byAnsweredSeqNr.size();
    }
    bool echoes (const norvane::MidiRpcMessage& request)
    {
        const std::lock_guard<std::mutex> hold (lock);
        const auto it = byAnsweredSeqNr.find (request.getSeqNr());
        // False while no reply is recorded. Both sides skip the five header bytes, where sequence
        // numbers and id differ between request and echo.
        return it != byAnsweredSeqNr.end() && Bytes (it->second.begin() + 5, it->second.end()) == Bytes (request.data.begin() + 5, request.data.end());
    }
};
} // namespace

TEST (EngineTransportThroughWorker, EverySizeClassIsMatchedToItsCall)
{
    EnginePeer peer;
    peer.setReplyShape ({ 700, 2, EnginePeer::Compression::automatic });
    // The worker takes ownership of the transport, which already connects while it is being
    // constructed. The peer must therefore exist first, and start() must not open a second
    // connection.
    RpcWorker worker (std::make_unique<AmAsyncCommunicator> ("127.0.0.1", peer.port()), "AM Worker Thread");
    worker.start();
    ASSERT_TRUE (waitUntil ([&] { return worker.isRunning(); }));

    Replies replies;
    std::vector<std::shared_ptr<norvane::MidiRpcMessage>> requests;
    for (const auto& [size, compressible] : std::vector<std::pair<size_t, bool>> {
             { 0, false }, { 395, false }, { 396, true }, { 396, false }, { 990, false }, { 1500, false }, { 33000, false }, { 120000, true } })
    {
        // The requests are kept because their sequence numbers are needed later to find the
        // replies. All eight are handed over before the first wait, so calls can be outstanding
        // together and must be matched by number.
        requests.push_back (workerRequest (size, compressible));
        ASSERT_TRUE (worker.invoke (requests.back(), replies.recorder()));
    }
    // The wait has its own limit because the eight answers, one of them 120005 bytes long, must
    // all be in before it ends.
    ASSERT_TRUE (waitUntil ([&] { return replies.count() == requests.size(); }, 20000));
    for (const auto& r : requests)
        EXPECT_TRUE (replies.echoes (*r)) << r->data.size();

    EXPECT_EQ (peer.problems(), std::vector<std::string> {});
    EXPECT_EQ (peer.connectionsAccepted(), 1) << "start() keeps the connection the transport made";
}

TEST (EngineTransportThroughWorker, DroppedReplyIsRecoveredByTheResend)
{
    ferrin::testing::ScopedLogCapture log;
    EnginePeer peer;
    // A resend after one second of pump steps keeps the recovery quick, and is long enough that the
    // answer to the resend always comes before another one; the counting is the same as the product's.
    RpcWorker worker (std::make_unique<AmAsyncCommunicator> ("127.0.0.1", peer.port()), "AM Worker Thread", RpcWorkerTiming { 5, 1000, 4 });
    worker.start();
    // Set after start() but before the call, so the first reply is the one with the bad checksum
    // and the answer to the resend is intact.
    peer.injectFault (EnginePeer::Fault::checksumMismatch);

    Replies replies;
    const auto request = workerRequest (2000, false);
    ASSERT_TRUE (worker.invoke (request, replies.recorder()));
    ASSERT_TRUE (waitUntil ([&] { return replies.count() == 1; }));
    EXPECT_TRUE (replies.echoes (*request));
    EXPECT_TRUE (log.contains (spdlog::level::err, "CRC mismatch of complete transaction data! Aborting"));
    // The original request and one resend. A count of one would mean that the first reply got
    // through, and three that the worker resent once more than needed.
    EXPECT_EQ (peer.requests().size(), 2u);
}

TEST (EngineTransportThroughWorker, PeerClosingMidTransactionEndsTheWorkerThread)
{
    EnginePeer peer;
    RpcWorker worker (std::make_unique<AmAsyncCommunicator> ("127.0.0.1", peer.port()), "AM Worker Thread");
    worker.start();
    // The connection breaks in the middle of the first reply, so that call gets no answer and the
    // worker's thread ends by itself.
    peer.injectFault (EnginePeer::Fault::closeMidTransaction);

    Replies replies;
    ASSERT_TRUE (worker.invoke (workerRequest (3000, false), replies.recorder()));
    EXPECT_TRUE (waitUntil ([&] { return ! worker.isRunning(); }));
    // A partial reply must not reach the callback. An empty map also means that the later count of
    // 1 stands for the new request alone.
    EXPECT_EQ (replies.count(), 0u);

    // Starting again reconnects, and calls go through.
    worker.start();
    const auto request = workerRequest (3000, false);
    ASSERT_TRUE (worker.invoke (request, replies.recorder()));
    ASSERT_TRUE (waitUntil ([&] { return replies.count() == 1; }));
    // Looks the reply up by the new request's number, so a late answer to the abandoned call could
    // not pass for it.
    EXPECT_TRUE (replies.echoes (*request));
    EXPECT_EQ (peer.connectionsAccepted(), 2);
}

#endif
