/*
 * Tests the layers under the engine transport, from the bottom up: the stream that cuts bytes into
 * blocks, the socket that frames packets with a magic and a length, and the reader thread that
 * hands packets to a client. The stream writes into a recording sink, while socket and reader use
 * real loopback connections. Socket tests feed handmade byte streams and compare the read result,
 * the connection state and the log line. RecordingClient gathers what the reader thread delivers,
 * so those tests wait for a count or for the thread to end before checking.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>

#include "base/juce_string_format.h"
#include "device_link/engine_message_limits.h"
#include "device_link/ipc_async_output_stream.h"
#include "device_link/ipc_connection.h"
#include "device_link/ipc_socket.h"
#include "testing/engine_peer.h"
#include "testing/log_capture.h"
#include "testing/loopback_server.h"
#include "testing/message_pump.h"
#include "testing/recording_packet_sink.h"

using ferrin::testing::Bytes;
using ferrin::testing::EnginePeer;
using ferrin::testing::LoopbackServer;
using ferrin::testing::waitUntil;

namespace
{
// Writes both values low byte first: 0x3671A379 becomes 79 A3 71 36, and a length of -5 becomes FB
// FF FF FF. The loop shifts its own copy of each value.
Bytes littleEndianHeader (uint32_t magic, int32_t length)
{
    Bytes b;
    for (uint32_t v : { magic, static_cast<uint32_t> (length) })
        for (int i = 0; i < 4; ++i, v >>= 8)
            b.push_back (static_cast<uint8_t> (v));
    return b;
}

// One object plays both roles. The constructor argument of the reader makes it the packet handler,
// but lost connections are counted only after addListener().
struct RecordingClient : IpcConnectionAsyncData::Client, IpcConnectionAsyncData::Listener
{
    std::mutex lock;
    std::vector<Bytes> packets;
    // Atomic because it is raised outside the lock while a test may be reading it.
    std::atomic<int> lost { 0 };
    bool throwOnFirst = false;

    bool onData (IpcConnection*, const std::vector<uint8_t>& packet) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        packets.push_back (packet);
        // The packet is stored before the throw, so the failed one still counts and the next
        // packet brings count() to 2. The lock is released as the exception leaves the function.
        if (throwOnFirst && packets.size() == 1)
            throw std::runtime_error ("handler failed");
        return true;
    }
    void connectionLost (IpcConnection*) override { ++lost; }
    size_t count()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return packets.size();
    }
};
} // namespace

TEST (IpcAsyncOutputStream, BlocksOfAtMost1023Bytes)
{
    {
        // The sink is declared before the stream in each block, because the stream's destructor
        // may still write into it.
        ferrin::testing::RecordingPacketSink sink;
        IpcAsyncOutputStream stream (&sink);
        // One byte more than a block holds: 1023 go out as a packet and the last one stays held
        // until flush().
        for (int i = 0; i < 1024; ++i)
            ASSERT_TRUE (stream.write (static_cast<uint8_t> (i)));
        ASSERT_EQ (sink.packets.size(), 1u);
        EXPECT_EQ (sink.packets[0].size(), 1023u);
        EXPECT_EQ (stream.bytesHeld(), 1);
        EXPECT_TRUE (stream.flush());
        ASSERT_EQ (sink.packets.size(), 2u);
        // The counter was narrowed to a byte on writing, so the last value, 1023, is stored as
        // 0xFF.
        EXPECT_EQ (sink.packets[1], (Bytes { static_cast<uint8_t> (1023) }));
    }
    {
        ferrin::testing::RecordingPacketSink sink;
        IpcAsyncOutputStream stream (&sink);
        const Bytes data (2500, 0x7);
        EXPECT_TRUE (stream.write (data.data(), 2500));
        ASSERT_EQ (sink.packets.size(), 2u);
        EXPECT_EQ (sink.packets[0].size(), 1023u);
        EXPECT_EQ (sink.packets[1].size(), 1023u);
        // 2500 is two blocks of 1023 plus 454, and the rest waits for more bytes or a flush.
        EXPECT_EQ (stream.bytesHeld(), 454);
    }
    {
        ferrin::testing::RecordingPacketSink sink;
        IpcAsyncOutputStream stream (&sink);
        // Flushing nothing counts as success but must not produce a packet, since the socket
        // refuses empty ones.
        EXPECT_TRUE (stream.flush());
        EXPECT_TRUE (sink.packets.empty());
    }
}

TEST (IpcAsyncOutputStream, FailingSinkKeepsBytesUntilAFlushSucceedsOrTheyAreDiscarded)
{
    ferrin::testing::RecordingPacketSink sink;
    {
        IpcAsyncOutputStream stream (&sink);
        sink.accept = false;
        const Bytes data { 1, 2, 3 };
        // Succeeds although the sink refuses, because three bytes do not fill a block and the sink
        // is not asked until flush().
        EXPECT_TRUE (stream.write (data.data(), 3));
        EXPECT_FALSE (stream.flush());
        EXPECT_EQ (stream.bytesHeld(), 3);
        sink.accept = true;
        EXPECT_TRUE (stream.flush());
        ASSERT_EQ (sink.packets.size(), 1u);
        EXPECT_EQ (sink.packets[0], data);

        EXPECT_TRUE (stream.write (data.data(), 3));
        stream.discard();
        EXPECT_EQ (stream.bytesHeld(), 0);
        // Left unflushed on purpose. After discard() this is the only byte held, so the packet the
        // destructor writes must be exactly this one, with none of the discarded bytes.
        EXPECT_TRUE (stream.write (uint8_t { 9 }));
    }
    // The destructor hands on what is held.
    ASSERT_EQ (sink.packets.size(), 2u);
    EXPECT_EQ (sink.packets[1], (Bytes { 9 }));
}

TEST (IpcSocket, WritesOnePacketWithMagicAndLength)
{
    LoopbackServer server;
    IpcSocket socket;
    ASSERT_TRUE (socket.connect ("127.0.0.1", server.port()));
    ASSERT_TRUE (server.accept());
    EXPECT_TRUE (socket.isConnected());
    EXPECT_TRUE (socket.isLocal());

    const Bytes payload { 1, 2, 3, 4, 5 };
    ASSERT_TRUE (socket.write (payload));
    // Thirteen bytes: 4 of magic, 4 of length and the 5 of payload.
    EXPECT_EQ (server.receive (13), (Bytes { 0x79, 0xA3, 0x71, 0x36, 0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5 }));
    EXPECT_FALSE (socket.write (nullptr, 0)) << "a packet is never empty";

    socket.close();
    EXPECT_FALSE (socket.isConnected());
    // Being local is a property of the current connection, so it ends with close().
    EXPECT_FALSE (socket.isLocal());
    ferrin::testing::ScopedLogCapture log;
    EXPECT_FALSE (socket.write (payload));
    EXPECT_TRUE (log.contains (spdlog::level::err, "Error writing IPC header to socket"));
}

TEST (IpcSocket, ReadResults)
{
    // Large enough that the data may arrive in several pieces, which read() has to join into one
    // block.
    const Bytes big (20000, 0xAB);
    auto bigPacket = littleEndianHeader (0x3671A379, 20000);
    bigPacket.insert (bigPacket.end(), big.begin(), big.end());
    // Announces 100 bytes but carries 40, so the read can end only when the peer closes.
    auto cutShort = littleEndianHeader (0x3671A379, 100);
    cutShort.resize (cutShort.size() + 40, 1);

    struct Case
    {
        const char* name;
        Bytes stream;
        bool closeAfter;
        int result;
        // A zero or negative length leaves the stream in step, as the header was read whole, and
        // the socket stays usable. A wrong magic, an oversized length or a broken stream ends the
        // connection.
        bool connectedAfter;
        std::string errorLine;
    };
    const std::vector<Case> cases {
        { "packet of 20000 bytes", bigPacket, false, IpcSocket::packetRead, true, "" },
        { "length 0", littleEndianHeader (0x3671A379, 0), false, IpcSocket::invalidLength, true, "Invalid IPC packet length 0" },
        { "negative length", littleEndianHeader (0x3671A379, -5), false, IpcSocket::invalidLength, true, "Invalid IPC packet length -5" },
        // Out of step for good: the connection is closed.
        { "wrong magic", littleEndianHeader (0, 5), false, IpcSocket::invalidMagic, false, "Invalid magic header in IPC message" },
        { "length over the limit", littleEndianHeader (0x3671A379, norvane::midi_rpc::maxIpcPacketBytes + 1), false,
          IpcSocket::connectionFailed, false,
          fmt::format ("IPC packet of {} bytes exceeds the limit of {} bytes; closing the connection",
                       norvane::midi_rpc::maxIpcPacketBytes + 1, norvane::midi_rpc::maxIpcPacketBytes) },
        { "peer closes inside the payload", cutShort, true, IpcSocket::connectionFailed, false, "" },
        { "peer closes inside the header", Bytes { 0x79, 0xA3 }, true, IpcSocket::connectionFailed, false, "" },
    };
    for (const auto& c : cases)
    {
        ferrin::testing::ScopedLogCapture log;
        LoopbackServer server;
        IpcSocket socket;
        ASSERT_TRUE (socket.connect ("127.0.0.1", server.port())) << c.name;
        ASSERT_TRUE (server.accept());
        // The whole stream is sent before the read starts. The peer then closes only in the
        // cut-short cases, where read() would otherwise wait for the missing bytes.
        ASSERT_TRUE (server.send (c.stream));
        if (c.closeAfter)
            server.closeConnection();

        std::vector<uint8_t> block;
        EXPECT_EQ (socket.read (block), c.result) << c.name;
        EXPECT_EQ (socket.isConnected(), c.connectedAfter) << c.name;
        if (c.result == IpcSocket::packetRead)
            EXPECT_EQ (block, big) << c.name;
        if (! c.errorLine.empty())
            EXPECT_TRUE (log.contains (spdlog::level::err, c.errorLine)) << c.name;
    }
}

TEST (IpcSocket, ConnectsOnlyToThisComputer)
{
    LoopbackServer server;
    struct Case
    {
        juce::String host;
        bool allowed;
    };
    // Covers an address and a name for this computer, then addresses from ranges reserved for
    // documentation and a name that cannot resolve. A name that fails to resolve is refused with
    // the same line as a foreign address.
    for (const auto& c : { Case { "127.0.0.1", true }, Case { "localhost", true }, Case { "192.0.2.1", false },
                           Case { "203.0.113.9", false }, Case { "no-such-host.invalid", false }, Case { "", false } })
    {
        ferrin::testing::ScopedLogCapture log;
        IpcSocket socket;
        const bool connected = socket.connect (c.host, server.port());
        EXPECT_EQ (connected, c.allowed) << c.host;
        // Accepting is tried only after a connection was made, as otherwise no client would come.
        if (connected)
            EXPECT_TRUE (server.accept());
        const auto refusal = fmt::format ("Refusing to connect to {}:{}: not an address of this computer", c.host, server.port());
        // Checks both directions: the line must appear for a refused host and must be absent for
        // an allowed one.
        EXPECT_EQ (log.contains (spdlog::level::err, refusal), ! c.allowed) << c.host;
    }
}

TEST (IpcSocket, WritingToAPeerThatHasGoneFailsWithoutSigpipe)
{
    // With the default action a SIGPIPE would end the test run here.
    const auto previous = std::signal (SIGPIPE, SIG_DFL);
    {
        LoopbackServer server;
        IpcSocket socket;
        ASSERT_TRUE (socket.connect ("127.0.0.1", server.port()));
        ASSERT_TRUE (server.accept());
        server.closeConnection();
        server.stopListening();

        const Bytes payload (1000, 1);
        bool failed = false;
        // The first writes can succeed, because the system accepts the bytes before it learns that
        // the peer is gone. The loop goes on until one fails, with an upper bound so that it ends
        // in either case.
        for (int i = 0; i < 1000 && ! failed; ++i)
            failed = ! socket.write (payload);
        EXPECT_TRUE (failed);
        EXPECT_FALSE (socket.isConnected());
    }
    // Put back after the sockets are gone, so later tests run with the handling they had before.
    std::signal (SIGPIPE, previous);
}

TEST (IpcConnectionAsyncData, DeliversPacketsAndReportsALostConnectionOnce)
{
    // The reader is declared after the peer, socket and client it uses, so it is destroyed before
    // them.
    EnginePeer peer;
    auto socket = std::make_shared<IpcSocket>();
    RecordingClient client;
    client.throwOnFirst = true;
    IpcConnectionAsyncData reader (socket, &client);
    reader.addListener (&client);
    ASSERT_TRUE (reader.connect ("127.0.0.1", peer.port()));
    EXPECT_EQ (reader.getThreadName(), "Async data IPC Client");
    reader.startThread();
    ASSERT_TRUE (waitUntil ([&] { return peer.hasClient(); }));

    {
        ferrin::testing::ScopedLogCapture log;
        peer.sendStream (EnginePeer::packet ({ 1 }));
        peer.sendStream (EnginePeer::packet ({ 2, 3 }));
        // A second packet can arrive only if the reader thread survived the exception from the
        // first. Its error was logged before that packet was handled, so the log can be checked
        // straight away.
        ASSERT_TRUE (waitUntil ([&] { return client.count() == 2; }));
        EXPECT_TRUE (log.contains (spdlog::level::err, "Exception while handling IPC data: handler failed"));
    }
    // Read without the lock, as no further packet is sent after these two.
    EXPECT_EQ (client.packets[1], (Bytes { 2, 3 }));

    peer.closeClient();
    ASSERT_TRUE (waitUntil ([&] { return ! reader.isThreadRunning(); }));
    EXPECT_FALSE (reader.isConnected());
    EXPECT_EQ (client.lost.load(), 1);
    // The loss was already reported when the peer closed, so this call must not report it again.
    reader.disconnect();
    EXPECT_EQ (client.lost.load(), 1);
    reader.removeListener (&client);
}

TEST (IpcConnectionAsyncData, DisconnectStopsAWaitingReaderAndANeverStartedOne)
{
    EnginePeer peer;
    RecordingClient client;
    {
        auto socket = std::make_shared<IpcSocket>();
        IpcConnectionAsyncData reader (socket, &client);
        ASSERT_TRUE (reader.connect ("127.0.0.1", peer.port()));
        // The thread was never started, so there is none to stop, but the socket still has to be
        // closed.
        reader.disconnect();
        EXPECT_FALSE (socket->isConnected());
    }
    {
        auto socket = std::make_shared<IpcSocket>();
        IpcConnectionAsyncData reader (socket, &client);
        reader.addListener (&client);
        ASSERT_TRUE (reader.connect ("127.0.0.1", peer.port()));
        reader.startThread();
        // The peer sends nothing, so the reader has no data to wake it; disconnect() itself must
        // end the wait and return only once the thread has stopped.
        reader.disconnect();
        EXPECT_FALSE (reader.isThreadRunning());
        EXPECT_FALSE (socket->isConnected());
        // Ending a running reader on purpose is reported to listeners too. The count comes from
        // this block alone, since the first one registered no listener.
        EXPECT_EQ (client.lost.load(), 1);
        reader.removeListener (&client);
    }
}
