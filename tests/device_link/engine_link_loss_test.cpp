// The engine socket when its peer stops taking bytes, and its reader when a delivery outlasts the
// stop limit: neither may hold a thread for ever or be killed.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "device_link/am_async_communicator.h"
#include "device_link/ipc_connection.h"
#include "device_link/ipc_socket.h"
#include "device_link/rpc_worker.h"
#include "testing/engine_peer.h"
#include "testing/log_capture.h"
#include "testing/loopback_server.h"
#include "testing/message_pump.h"

using namespace norvane::midi_rpc;
using ferrin::testing::Bytes;
using ferrin::testing::EnginePeer;
using ferrin::testing::LoopbackServer;
using ferrin::testing::waitUntil;

// A peer that accepts and never reads: the kernel's buffers fill, and then a write could wait for
// ever. It gives up at its deadline, with the connection closed.
TEST (IpcSocket, AWriteThatCannotGoOutByItsDeadlineClosesTheConnection)
{
    ferrin::testing::ScopedLogCapture log;
    LoopbackServer server;
    auto socket = std::make_shared<IpcSocket> (300);
    ASSERT_TRUE (socket->connect ("127.0.0.1", server.port()));
    ASSERT_TRUE (server.accept());

    auto writing = std::async (std::launch::async, [socket] {
        const Bytes block (1024 * 1024, 0x5A);
        for (int i = 0; i < 1000; ++i)
            if (! socket->write (block))
                return i;
        return -1;
    });
    const bool gaveUp = writing.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
    if (! gaveUp)
        server.closeConnection(); // lets a stuck write fail, so that the test ends
    EXPECT_TRUE (gaveUp) << "the write waited past its deadline";
    EXPECT_GE (writing.get(), 0);
    EXPECT_FALSE (socket->isConnected());
    EXPECT_TRUE (log.contains (spdlog::level::err, "IPC peer took nothing for 300 ms; closing the connection"));
}

// The worker thread that sends is not held in a send: its calls end and it notices the lost link.
TEST (EngineTransportThroughWorker, APeerThatStopsReadingEndsTheWorkerAndEveryCall)
{
    EnginePeer peer;
    peer.setResponder ([] (const Bytes&) { return std::optional<Bytes> {}; });
    RpcWorker worker (std::make_unique<AmAsyncCommunicator> ("127.0.0.1", peer.port()), "AM Worker Thread");
    ASSERT_TRUE (waitUntil ([&] { return peer.hasClient() && worker.isRunning(); }));
    peer.setReading (false);

    // Bytes that do not compress: each call is 3 MiB on the wire, more than the socket buffers
    // take from a peer that reads nothing.
    constexpr int callCount = 10;
    std::atomic<int> ended { 0 };
    Bytes payload (3 * 1024 * 1024);
    uint32_t x = 12345;
    for (auto& b : payload)
        b = static_cast<uint8_t> ((x = x * 1664525u + 1013904223u) >> 24);
    for (int i = 0; i < callCount; ++i)
    {
        auto message = std::make_shared<norvane::MidiRpcMessage> (0x60);
        message->writeBlock (payload.data(), static_cast<int> (payload.size()));
        auto onEnd = std::shared_ptr<void> (nullptr, [&ended] (void*) { ++ended; });
        ASSERT_TRUE (worker.invoke (message, [onEnd] (norvane::MidiRpcMessage&) {}));
    }
    // The product's deadline plus the worker's reaction; a wedged send never gets here.
    EXPECT_TRUE (waitUntil ([&] { return ended.load() == callCount; }, 30000)) << ended.load() << " calls ended";
    EXPECT_TRUE (waitUntil ([&] { return ! worker.isRunning(); }));
    EXPECT_TRUE (worker.isDeviceLost());
}

namespace
{
struct SlowClient : IpcConnectionAsyncData::Client
{
    std::atomic<bool> inside { false }, release { false }, finished { false };
    bool onData (IpcConnection*, const std::vector<uint8_t>&) override
    {
        inside = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        finished = true;
        return true;
    }
};
} // namespace

// A delivery runs the worker's reply under the transport's and the worker's locks: a reader killed
// there would leave them held. disconnect() waits for it instead.
TEST (IpcConnectionAsyncData, DisconnectWaitsForADeliveryThatOutlastsTheStopLimit)
{
    ferrin::testing::ScopedLogCapture log;
    EnginePeer peer;
    SlowClient client;
    auto socket = std::make_shared<IpcSocket>();
    IpcConnectionAsyncData reader (socket, &client);
    ASSERT_TRUE (reader.connect ("127.0.0.1", peer.port()));
    reader.startThread();
    ASSERT_TRUE (waitUntil ([&] { return peer.hasClient(); }));
    peer.sendStream (EnginePeer::packet ({ 1, 2, 3 }));
    ASSERT_TRUE (waitUntil ([&] { return client.inside.load(); }));

    // The delivery is let go only once disconnect() has passed its limit: every run waits past it.
    reader.setStopLimitMs (50);
    std::thread releaser ([&] {
        waitUntil ([&] { return log.contains (spdlog::level::info, "Async data IPC Client still busy after 50 ms, waiting for it to end"); },
                   60000);
        client.release = true;
    });
    reader.disconnect();
    releaser.join();
    EXPECT_TRUE (client.finished) << "the reader was killed inside its delivery";
    EXPECT_FALSE (reader.isThreadRunning());
    EXPECT_TRUE (log.contains (spdlog::level::info, "Async data IPC Client still busy after 50 ms, waiting for it to end"));
}
