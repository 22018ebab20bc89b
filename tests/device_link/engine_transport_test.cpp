/*
 * Drives AmAsyncCommunicator over real loopback connections, mostly against an EnginePeer that
 * echoes requests and once against a bare LoopbackServer to pin the exact bytes. Link ties one
 * peer, one transport and one MessageLog together; roundTrip() sends a request and polls the log
 * until a message answering its sequence number turns up. Replies arrive asynchronously, so tests
 * wait with waitUntil before they read results. Fault tests arm the peer before sending, then run
 * an ordinary round trip to show what state the transport was left in. The peer's connection count
 * tells a kept connection from a reopened one.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <random>

#include "base/juce_string_format.h"
#include "device_link/am_async_communicator.h"
#include "device_link/engine_message_limits.h"
#include "testing/engine_peer.h"
#include "testing/log_capture.h"
#include "testing/loopback_server.h"
#include "testing/message_pump.h"

using namespace norvane::midi_rpc;
using ferrin::testing::Bytes;
using ferrin::testing::EnginePeer;
using ferrin::testing::waitUntil;

namespace
{
// The echo carries this id with the top bit set, so a request 0x60 is answered by 0xE0.
constexpr uint8_t unassignedCommand = 0x60;

struct Received
{
    uint16_t answeredSeqNr;
    uint8_t id;
    Bytes bytes;
};

struct MessageLog : RpcCommunicatorIfc::Listener
{
    // Mutable so that the const readers below can lock while the transport is still adding
    // messages.
    mutable std::mutex lock;
    std::vector<Received> messages;

    void onMessage (norvane::MidiRpcMessage& m) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        // Copies the fields and bytes out, so nothing here depends on the message object after the
        // callback returns.
        messages.push_back ({ m.getAnsweredSeqNr(), m.id, m.data });
    }
    size_t count() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return messages.size();
    }
    // Returns a copy, usable after the lock is released. An empty result means no answer so far,
    // which is what the polling lambdas test; with duplicates the earliest one wins.
    std::optional<Received> answerTo (uint16_t seqNr) const
    {
        const std::lock_guard<std::mutex> hold (lock);
        for (const auto& m : messages)
            if (m.answeredSeqNr == seqNr)
                return m;
        return std::nullopt;
    }
};

// Seeding the generator with the size makes the payload the same in each run. The compressible
// form repeats a seven-character text, so i % 7 never reaches the terminating zero. With n of 0
// the message consists of its five header bytes alone.
std::shared_ptr<norvane::MidiRpcMessage> requestWithPayload (size_t n, bool compressible)
{
    auto message = std::make_shared<norvane::MidiRpcMessage> (unassignedCommand);
    std::mt19937 gen (static_cast<unsigned> (n));
    Bytes payload (n);
    for (size_t i = 0; i < n; ++i)
        payload[i] = compressible ? static_cast<uint8_t> ("engine "[i % 7]) : static_cast<uint8_t> (gen());
    message->writeBlock (payload.data(), static_cast<int> (n));
    return message;
}

// One transport connected to one peer, with a listener on it.
struct Link
{
    // Declaration order matters: the transport needs the peer's port, so the peer comes first. The
    // log comes last and is therefore destroyed first, which is why the destructor has to detach
    // it from the transport while both still exist.
    EnginePeer peer;
    AmAsyncCommunicator transport { "127.0.0.1", peer.port() };
    MessageLog log;

    Link()
    {
        transport.addListener (&log);
        // Some tests let the peer send or close on its own at once, which needs an accepted
        // client. A fatal assertion returns from its function and so cannot be used in a
        // constructor.
        EXPECT_TRUE (waitUntil ([this] { return peer.hasClient(); }));
    }
    // The reader stops before the listener goes, as the worker's own ending closes its transport.
    ~Link()
    {
        transport.close();
        transport.listeners.remove (&log);
    }

    // Sends one request and waits for the echo; returns whether it came back intact.
    bool roundTrip (size_t payloadBytes, bool compressible = false)
    {
        RpcInvocation call;
        call.message = requestWithPayload (payloadBytes, compressible);
        transport.send (call);
        // A timeout ends here as a plain false, so the optional below is dereferenced only once an
        // answer is known to be there. Log entries are not removed again, so the second lookup
        // finds it too.
        if (! waitUntil ([&] { return log.answerTo (call.message->getSeqNr()).has_value(); }))
            return false;
        const auto reply = *log.answerTo (call.message->getSeqNr());
        // The five header bytes differ between request and echo (sequence numbers and id), so only
        // what follows them is compared. Replies here have at least those five bytes, because the
        // transport drops shorter transactions.
        const Bytes sentPayload (call.message->data.begin() + 5, call.message->data.end());
        const Bytes gotPayload (reply.bytes.begin() + 5, reply.bytes.end());
        return reply.id == (unassignedCommand | 0x80) && gotPayload == sentPayload;
    }
};

} // namespace

TEST (EngineTransport, NineByteMessageOnTheWire)
{
    ferrin::testing::LoopbackServer server;
    AmAsyncCommunicator transport ("127.0.0.1", server.port());
    ASSERT_TRUE (server.accept());
    ASSERT_TRUE (transport.isConnected());

    const Bytes message { 0x00, 0x07, 0x00, 0x00, 0x01, 0x10, 0x20, 0x30, 0x40 };
    RpcInvocation call;
    call.message = std::make_shared<norvane::MidiRpcMessage> (message);
    // A non-zero start value makes the reset visible: send() must bring waited back to 0 as well
    // as raise sendCount.
    call.waited = std::chrono::milliseconds (300);
    transport.send (call);
    EXPECT_EQ (call.sendCount, 1);
    EXPECT_EQ (call.waited.count(), 0);

    // The checksum is the plain sum of the message bytes; the zero bytes are left out as they add
    // nothing. Here it is 168, so the two checksum bytes are 0x00 and 0xA8, high byte first.
    const uint16_t sum = 0x07 + 0x01 + 0x10 + 0x20 + 0x30 + 0x40;
    // The packet length 0x25 is 37: 28 bytes of chunk header plus the 9 message bytes. With the 8
    // bytes of magic and length in front, 45 bytes are expected. Packet fields are little-endian,
    // while the message length 9 in the chunk header is written high byte first.
    Bytes expected { 0x79, 0xA3, 0x71, 0x36, 0x25, 0x00, 0x00, 0x00, 0xE2, 0x02, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                     0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x09,
                     static_cast<uint8_t> (sum >> 8), static_cast<uint8_t> (sum), 0x00, 0x00 };
    expected.insert (expected.end(), message.begin(), message.end());
    EXPECT_EQ (server.receive (expected.size()), expected);

    // The next transaction carries id 1.
    transport.send (call);
    // Asking for exactly one packet's size keeps the two reads aligned. Index 13 is byte 5 of the
    // chunk header, after the 8 packet header bytes, and holds the low end of the transaction id.
    const auto second = server.receive (expected.size());
    ASSERT_EQ (second.size(), expected.size());
    EXPECT_EQ (second[13], 0x01);

    // Raw MIDI is refused on this transport, and shutdown() leaves the connection open; only
    // close() ends it from this side.
    EXPECT_FALSE (transport.sendRaw (juce::MidiMessage::noteOn (1, 60, 1.0f)));
    transport.shutdown();
    EXPECT_TRUE (transport.isConnected());
    // An invocation without a message is not counted as a send, unlike one whose message cannot be
    // delivered, which is.
    RpcInvocation empty;
    transport.send (empty);
    EXPECT_EQ (empty.sendCount, 0);
}

TEST (EngineTransport, EverySizeClassTravelsIntactBothWays)
{
    Link link;
    struct Case
    {
        size_t payload;
        bool compressible;
    };
    // Messages are the 5 header bytes plus the payload: 400 and 401 bytes straddle the compression
    // threshold; then one chunk, two chunks, many chunks, and many chunks even when compressed.
    for (const auto& c : { Case { 0, false }, Case { 395, false }, Case { 396, false }, Case { 396, true }, Case { 990, false },
                           Case { 1200, false }, Case { 40000, false }, Case { 200000, true }, Case { 100000, false } })
        EXPECT_TRUE (link.roundTrip (c.payload, c.compressible)) << c.payload;

    EXPECT_EQ (link.peer.problems(), std::vector<std::string> {});
    // One request per case: the transport itself neither repeats nor splits a message as seen by
    // the peer.
    EXPECT_EQ (link.peer.requests().size(), 9u);
    // Index 6 is the 40000-byte case, and the 5 header bytes make it 40005.
    EXPECT_EQ (link.peer.requests()[6].size(), 40005u);
}

TEST (EngineTransport, RepliesOfEveryShapeAreReassembled)
{
    Link link;
    struct Case
    {
        int chunkSize;
        int chunksPerPacket;
        EnginePeer::Compression compression;
    };
    // Each shape is tried with a long and a short echo, 3005 and 25 bytes. In chunks of 995 the
    // long one needs four, the last holding 20 bytes, so the second shape fits them all into one
    // packet. Chunks of one byte spread it over 47 packets of up to 64 chunks, and a chunk size of
    // 65535 leaves it whole.
    for (const auto& c : { Case { 995, 1, EnginePeer::Compression::never }, Case { 995, 4, EnginePeer::Compression::never },
                           Case { 1, 64, EnginePeer::Compression::never }, Case { 65535, 1, EnginePeer::Compression::never },
                           Case { 300, 3, EnginePeer::Compression::always }, Case { 995, 1, EnginePeer::Compression::always } })
    {
        link.peer.setReplyShape ({ c.chunkSize, c.chunksPerPacket, c.compression });
        EXPECT_TRUE (link.roundTrip (3000)) << c.chunkSize << " x" << c.chunksPerPacket;
        EXPECT_TRUE (link.roundTrip (20)) << c.chunkSize << " x" << c.chunksPerPacket;
    }
    EXPECT_TRUE (link.transport.isConnected());
}

TEST (EngineTransport, PeerFaultsAreDroppedWithALogLineAndTheReaderCarriesOn)
{
    using Fault = EnginePeer::Fault;
    struct Case
    {
        Fault fault;
        // True only for the zero-length packet: it is skipped and the real reply still follows it.
        // The other faults spoil the reply itself, so that message is lost.
        bool replyArrives;
        // Only the constant part of the line; two of the fragments stop where a varying offset
        // begins.
        std::string logFragment;
    };
    const std::vector<Case> cases {
        { Fault::zeroLength, true, "Invalid IPC packet length 0" },
        { Fault::truncatedPacket, false, "handleAsyncData(): Header points beyond received data!" },
        { Fault::interleavedTransactions, false, "Long transaction header mismatch! (at offset " },
        { Fault::offsetGap, false, "Long transaction offset mismatch! (at offset " },
        { Fault::checksumMismatch, false, "CRC mismatch of complete transaction data! Aborting" },
        { Fault::trailingBytesAfterLz4, false, "its LZ4 frame does not decode" },
    };
    // A new capture and a new Link for each case keep the log line and the connection count from
    // being credited to the wrong fault.
    for (const auto& c : cases)
    {
        ferrin::testing::ScopedLogCapture log;
        Link link;
        // Armed before the send, since it acts on the coming reply. It is used up by that one
        // reply, as the round trip further down succeeds without disarming it.
        link.peer.injectFault (c.fault);

        RpcInvocation call;
        call.message = requestWithPayload (600, false);
        link.transport.send (call);
        ASSERT_TRUE (waitUntil ([&] { return log.sink().anyContaining (c.logFragment); })) << c.logFragment;
        if (c.replyArrives)
            EXPECT_TRUE (waitUntil ([&] { return link.log.answerTo (call.message->getSeqNr()).has_value(); })) << c.logFragment;

        // Not wedged: the next call goes through on the same connection.
        EXPECT_TRUE (link.roundTrip (600)) << c.logFragment;
        // Checked again after the later round trip: both replies share one ordered stream, so an
        // answer still missing now was dropped and is not just late.
        EXPECT_EQ (link.log.answerTo (call.message->getSeqNr()).has_value(), c.replyArrives) << c.logFragment;
        EXPECT_TRUE (link.transport.isConnected());
        EXPECT_EQ (link.peer.connectionsAccepted(), 1);
    }
}

// Whatever follows a wrong magic would be read out of step: the connection is closed instead, and
// a reopened one starts clean.
TEST (EngineTransport, AWrongMagicClosesTheConnectionWithItsLogLine)
{
    ferrin::testing::ScopedLogCapture log;
    Link link;
    link.peer.injectFault (EnginePeer::Fault::badMagic);
    RpcInvocation call;
    call.message = requestWithPayload (600, false);
    link.transport.send (call);
    ASSERT_TRUE (waitUntil ([&] { return ! link.transport.isConnected(); }));
    // Read once, without waiting, so the error has to be logged before the transport reports that
    // it is not connected.
    EXPECT_TRUE (log.contains (spdlog::level::err, "Invalid magic header in IPC message"));
    EXPECT_FALSE (link.log.answerTo (call.message->getSeqNr()).has_value());

    link.transport.open();
    ASSERT_TRUE (link.transport.isConnected());
    EXPECT_TRUE (link.roundTrip (600));
    // Two connections: the one Link made and the one from open().
    EXPECT_EQ (link.peer.connectionsAccepted(), 2);
    EXPECT_EQ (link.peer.problems(), std::vector<std::string> {});
}

TEST (EngineTransport, PeerClosingMidTransactionLeavesTheTransportNotConnected)
{
    Link link;
    link.peer.injectFault (EnginePeer::Fault::closeMidTransaction);
    RpcInvocation call;
    call.message = requestWithPayload (3000, false);
    link.transport.send (call);
    ASSERT_TRUE (waitUntil ([&] { return ! link.transport.isConnected(); }));
    // The part of the reply that did arrive must not be handed to the listener as a message.
    EXPECT_EQ (link.log.count(), 0u);

    // A send on the dead link fails quietly and leaves nothing behind for the next connection.
    ferrin::testing::ScopedLogCapture log;
    link.transport.send (call);
    // The failed attempt is counted too: one send before the loss and one after it.
    EXPECT_EQ (call.sendCount, 2);
    link.transport.open();
    ASSERT_TRUE (link.transport.isConnected());
    EXPECT_TRUE (link.roundTrip (3000));
    EXPECT_EQ (link.peer.connectionsAccepted(), 2);
    EXPECT_EQ (link.peer.problems(), std::vector<std::string> {});
}

TEST (EngineTransport, OpenKeepsAnEstablishedConnectionAndReconnectsALostOne)
{
    Link link;
    link.transport.open();
    link.transport.open();
    EXPECT_TRUE (link.transport.isConnected());
    EXPECT_TRUE (link.roundTrip (10));
    EXPECT_EQ (link.peer.connectionsAccepted(), 1);

    link.transport.close();
    EXPECT_FALSE (link.transport.isConnected());
    link.transport.open();
    EXPECT_TRUE (link.transport.isConnected());
    EXPECT_TRUE (link.roundTrip (10));
    EXPECT_EQ (link.peer.connectionsAccepted(), 2);

    // A loss caused by the peer is noticed only when the reader sees it. Calling open() before
    // that could find the old connection still taken as established and keep it, hence the wait.
    link.peer.closeClient();
    ASSERT_TRUE (waitUntil ([&] { return ! link.transport.isConnected(); }));
    link.transport.open();
    EXPECT_TRUE (link.roundTrip (2000));
    EXPECT_EQ (link.peer.connectionsAccepted(), 3);
    EXPECT_EQ (link.peer.problems(), std::vector<std::string> {});
}

TEST (EngineTransport, ShortTransactionsHoldNoMessage)
{
    ferrin::testing::ScopedLogCapture log;
    Link link;
    // Four bytes are one short of the header. The next transaction is exactly five: bytes 2 and 3
    // are the answered sequence number, here 7, and the last is the id.
    link.peer.sendTransaction ({ 1, 2, 3, 4 }, false, {});
    link.peer.sendTransaction ({ 0x12, 0x34, 0x00, 0x07, 0xE0 }, false, {});
    // Transactions are handled in order, so once the second has arrived the first has already been
    // dropped and logged.
    ASSERT_TRUE (waitUntil ([&] { return link.log.count() == 1; }));
    const auto m = *link.log.answerTo (7);
    EXPECT_EQ (m.bytes.size(), 5u);
    EXPECT_EQ (m.id, 0xE0);
    EXPECT_TRUE (log.contains (spdlog::level::err, "Dropping engine transaction 0: 4 bytes hold no message"));
}

TEST (EngineTransport, DeclaredSizesBeyondTheLimitsCloseTheConnection)
{
    // Takes the first of two 50-byte chunks of a 100-byte transaction and overwrites the total
    // length, stored high byte first at offset 18, giving 7F FF FF 00.
    auto hugeTransaction = EnginePeer::transactionChunks (0, Bytes (100, 1), false, 50).front();
    // Still positive as a signed 32-bit number, so it has to be caught by the size limit and not
    // by a check for negative lengths.
    const uint32_t huge = 0x7FFFFF00u;
    for (int i = 0; i < 4; ++i)
        hugeTransaction[18 + i] = static_cast<uint8_t> (huge >> (24 - 8 * i));
    // A valid magic followed by the length 0x7FFFFFFF, low byte first. No payload follows, so the
    // header alone must be enough to refuse it.
    Bytes hugePacket { 0x79, 0xA3, 0x71, 0x36, 0xFF, 0xFF, 0xFF, 0x7F };

    struct Case
    {
        const char* name;
        std::function<void (EnginePeer&)> send;
    };
    const std::vector<Case> cases {
        { "packet length", [&] (EnginePeer& p) { p.sendStream (hugePacket); } },
        { "transaction length", [&] (EnginePeer& p) { p.sendStream (EnginePeer::packet (hugeTransaction)); } },
        { "LZ4 output", [] (EnginePeer& p) {
             // A run of zeros compresses to a small fraction of its size, so the excess of 10
             // bytes over the limit shows only in the decoded length.
             p.sendTransaction (EnginePeer::lz4Compress (Bytes (static_cast<size_t> (maxEngineMessageBytes) + 10, 0)), true, {});
         } },
    };
    for (const auto& c : cases)
    {
        ferrin::testing::ScopedLogCapture log;
        Link link;
        c.send (link.peer);
        EXPECT_TRUE (waitUntil ([&] { return ! link.transport.isConnected(); })) << c.name;
        EXPECT_TRUE (waitUntil ([&] { return ! link.peer.hasClient(); })) << c.name;
        EXPECT_EQ (link.log.count(), 0u) << c.name;
        // The word shared by the messages of all three limits.
        EXPECT_TRUE (log.sink().anyContaining ("exceed")) << c.name;
    }
}

TEST (EngineTransport, RefusesAHostOnAnotherComputer)
{
    ferrin::testing::ScopedLogCapture log;
    // The address belongs to a range reserved for documentation. The refusal happens during
    // construction, so the object exists but is not connected, and a later send only counts the
    // attempt.
    AmAsyncCommunicator transport ("192.0.2.1", 4567);
    EXPECT_FALSE (transport.isConnected());
    EXPECT_TRUE (log.contains (spdlog::level::err, "Refusing to connect to 192.0.2.1:4567: not an address of this computer"));
    RpcInvocation call;
    call.message = requestWithPayload (10, false);
    transport.send (call);
    EXPECT_EQ (call.sendCount, 1);
}
