#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

#include "device_link/am_async_data_header.h"

namespace ferrin::testing
{
using Bytes = std::vector<uint8_t>;

// The engine's side of the socket for tests: listens on 127.0.0.1 at an ephemeral port, checks and
// reassembles the client's transactions strictly, records the messages and answers each with a
// transaction of its own, shaped as the test asks and, on request, broken in one of several ways.
// All socket work happens on the peer's own thread.
class EnginePeer : private juce::Thread
{
public:
    enum class Fault
    {
        badMagic,                // a header with a wrong magic in front of the intact reply
        zeroLength,              // a header with length 0 in front of the intact reply
        truncatedPacket,         // the reply's packet ends inside its chunk
        interleavedTransactions, // the chunks of the reply and of a second long transaction alternate
        offsetGap,               // the reply's second chunk leaves a gap of one byte
        checksumMismatch,        // the reply's chunks carry a wrong checksum
        trailingBytesAfterLz4,   // the reply's LZ4 frame is followed by one byte
        closeMidTransaction      // the first chunk of the reply, then the connection is closed
    };

    enum class Compression
    {
        automatic, // above 400 bytes, as the product does
        never,
        always
    };

    struct ReplyShape
    {
        int chunkSize = 995;
        int chunksPerPacket = 1;
        Compression compression = Compression::automatic;
    };

    using Responder = std::function<std::optional<Bytes> (const Bytes& request)>;

    EnginePeer();
    ~EnginePeer() override;

    int port() const { return listenPort; }

    void setReplyShape (ReplyShape shape);
    // Makes the reply to a request; no value means no answer. The default echoes (see echoReply).
    void setResponder (Responder responder);
    // The next reply goes out with this fault; several queue up, one reply each.
    void injectFault (Fault fault);

    std::vector<Bytes> requests() const;
    // Everything the client did against the framing and transaction rules; empty when it behaved.
    std::vector<std::string> problems() const;
    int connectionsAccepted() const;
    bool hasClient() const;

    // Raw bytes, framed packets and whole transactions to the current client.
    void sendStream (const Bytes& raw);
    void sendTransaction (const Bytes& payload, bool compressedFlag, ReplyShape shape);
    // Sends a reply as an answer of the responder goes out (reply shape, compression, next queued
    // fault), for replies made elsewhere and later. Not from the responder: it waits for the peer's
    // thread.
    void sendReplyLater (const Bytes& reply);
    void closeClient();
    // A peer that stops reading: what the client sends stays in the socket's buffers.
    void setReading (bool reading);

    // A reply to the request: own seqNr, answered seqNr the request's, id the request's OR 0x80,
    // the request's payload.
    static Bytes echoReply (const Bytes& request);
    static Bytes packet (const Bytes& payload);
    // Chunks (header and bytes) of one transaction.
    static std::vector<Bytes> transactionChunks (uint32_t transactionId, const Bytes& payload, bool compressed, int chunkSize);
    // An LZ4 frame made with settings unlike the product's (content size, checksums, 256 KB blocks).
    static Bytes lz4Compress (const Bytes& data);
    // Decodes any LZ4 frame; no value when it does not decode.
    static std::optional<Bytes> lz4Decompress (const Bytes& frame);

private:
    struct Pending
    {
        norvane::midi_rpc::AmAsyncDataHeader header;
        Bytes collected;
    };

    void run() override;
    void runOnPeerThread (std::function<void()> task);
    void acceptClient();
    void readClient();
    void dropClient();
    void writeToClient (const Bytes& bytes);
    void writeTransaction (const Bytes& payload, uint32_t transactionId, bool compressedFlag, ReplyShape shape);
    void checkPacket (const Bytes& payload);
    void checkMessage (const norvane::midi_rpc::AmAsyncDataHeader& header, const Bytes& payload);
    void answer (const Bytes& request);
    std::pair<ReplyShape, std::optional<Fault>> takeReplySettings();
    void sendReply (const Bytes& reply, ReplyShape shape, std::optional<Fault> fault);
    void problem (std::string text);

    juce::StreamingSocket listener;
    int listenPort = 0;
    std::unique_ptr<juce::StreamingSocket> client;
    Bytes inbox;
    std::optional<Pending> pending;
    std::optional<uint32_t> lastTransactionId;
    uint32_t nextReplyTransactionId = 0;

    mutable std::mutex stateLock;
    ReplyShape shape;
    Responder responder;
    std::deque<Fault> faults;
    std::vector<Bytes> received;
    std::vector<std::string> violations;
    int accepted = 0;
    bool clientPresent = false;
    std::atomic<bool> reading { true };

    std::mutex tasksLock;
    std::deque<std::function<void()>> tasks;
};
} // namespace ferrin::testing
