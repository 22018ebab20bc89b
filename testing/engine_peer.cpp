/*
 * Plays the engine's end of a local socket for tests: accepts one client at a time, checks its
 * framing strictly, and sends replies whole or with an injected fault. Bytes go from readClient()
 * through checkPacket() and checkMessage() to answer(), and replies through sendReply() back to
 * the socket. All socket work and the reassembly of transactions belong to the peer's thread;
 * other threads queue tasks that it runs between polls. What tests set and read directly, such as
 * the responder, the recorded requests and the problems, is guarded by stateLock.
 */
#include "testing/engine_peer.h"

#include <algorithm>
#include <future>

#include <lz4frame.h>
#include <poll.h>
#include <sys/socket.h>

namespace ferrin::testing
{
using norvane::midi_rpc::AmAsyncDataHeader;
using norvane::midi_rpc::checksum16;

namespace
{
constexpr uint32_t packetMagic = 0x3671A379u;
// The first two are what the client must keep to: payload bytes in one packet, and data bytes in
// each chunk before the last. The threshold applies to both sides: larger client messages must be
// compressed, and larger replies are when compression is automatic.
constexpr int clientBlockSize = 1023;
constexpr int clientChunkSize = 995;
constexpr int compressionThreshold = 400;

void putLittleEndian (Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i, v >>= 8)
        out.push_back (static_cast<uint8_t> (v));
}

uint32_t getLittleEndian (const uint8_t* p)
{
    return static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8) | (static_cast<uint32_t> (p[2]) << 16)
        | (static_cast<uint32_t> (p[3]) << 24);
}

Bytes join (const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}
} // namespace

EnginePeer::EnginePeer() : juce::Thread ("Engine peer")
{
    responder = [] (const Bytes& request) { return std::optional<Bytes> (echoReply (request)); };
    // Port 0 lets the system pick a free port, so the real one has to be read back.
    listener.createListener (0, "127.0.0.1");
    listenPort = listener.getBoundPort();
    // Started last, because run() uses the listener and the responder at once.
    startThread();
}

EnginePeer::~EnginePeer()
{
    // The thread must have ended before the client is dropped here, since that state is otherwise
    // its own.
    stopThread (5000);
    dropClient();
    listener.close();
}

// ---- test-thread side ----

void EnginePeer::runOnPeerThread (std::function<void()> task)
{
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    {
        const std::lock_guard<std::mutex> hold (tasksLock);
        tasks.push_back ([task = std::move (task), done] {
            task();
            done->set_value();
        });
    }
    // Blocks until the task has run, so this must not be called on the peer's thread, for instance
    // from a responder: it would wait for itself.
    finished.wait();
}

void EnginePeer::setReplyShape (ReplyShape s)
{
    const std::lock_guard<std::mutex> hold (stateLock);
    shape = s;
}

void EnginePeer::setResponder (Responder r)
{
    const std::lock_guard<std::mutex> hold (stateLock);
    responder = std::move (r);
}

void EnginePeer::injectFault (Fault fault)
{
    const std::lock_guard<std::mutex> hold (stateLock);
    // Faults queue up, and each is spent on one reply, in the order they were injected.
    faults.push_back (fault);
}

std::vector<Bytes> EnginePeer::requests() const
{
    const std::lock_guard<std::mutex> hold (stateLock);
    return received;
}

std::vector<std::string> EnginePeer::problems() const
{
    const std::lock_guard<std::mutex> hold (stateLock);
    return violations;
}

int EnginePeer::connectionsAccepted() const
{
    const std::lock_guard<std::mutex> hold (stateLock);
    return accepted;
}

bool EnginePeer::hasClient() const
{
    const std::lock_guard<std::mutex> hold (stateLock);
    return clientPresent;
}

void EnginePeer::sendStream (const Bytes& raw)
{
    runOnPeerThread ([this, raw] { writeToClient (raw); });
}

void EnginePeer::sendTransaction (const Bytes& payload, bool compressedFlag, ReplyShape s)
{
    // The flag only marks the chunk headers; the payload goes out as given. The id is taken inside
    // the task, so ids follow the order of sending.
    runOnPeerThread ([this, payload, compressedFlag, s] { writeTransaction (payload, nextReplyTransactionId++, compressedFlag, s); });
}

void EnginePeer::sendReplyLater (const Bytes& reply)
{
    runOnPeerThread ([this, reply] {
        // Taken when the reply is about to go out, so a fault injected while the reply was still
        // being prepared applies to it.
        const auto [s, fault] = takeReplySettings();
        sendReply (reply, s, fault);
    });
}

void EnginePeer::setReading (bool r)
{
    // On the peer's thread, between two polls: nothing is read once this returns.
    runOnPeerThread ([this, r] { reading = r; });
}

void EnginePeer::closeClient()
{
    runOnPeerThread ([this] { dropClient(); });
}

// ---- building blocks ----

Bytes EnginePeer::echoReply (const Bytes& request)
{
    // Shared by all peers in the process. When the counter wraps past 0xFFFF, the loop below skips
    // 0.
    static std::atomic<uint16_t> counter { 0x4000 };
    uint16_t seq = 0;
    while (seq == 0)
        seq = counter.fetch_add (1);
    Bytes reply { static_cast<uint8_t> (seq >> 8), static_cast<uint8_t> (seq), 0, 0, 0 };
    // The reply names the request's sequence number in bytes 2 and 3, sets the top bit of its
    // command id (0x01 becomes 0x81) and returns its payload. A request without a full header gets
    // a bare header with zeros there.
    if (request.size() >= 5)
    {
        reply[2] = request[0];
        reply[3] = request[1];
        reply[4] = static_cast<uint8_t> (request[4] | 0x80);
        reply.insert (reply.end(), request.begin() + 5, request.end());
    }
    return reply;
}

Bytes EnginePeer::packet (const Bytes& payload)
{
    Bytes out;
    putLittleEndian (out, packetMagic);
    putLittleEndian (out, static_cast<uint32_t> (payload.size()));
    out.insert (out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<Bytes> EnginePeer::transactionChunks (uint32_t transactionId, const Bytes& payload, bool compressed, int chunkSize)
{
    // The chunk length is written as 16 bits, and a size below 1 would keep the loop from
    // advancing.
    chunkSize = std::clamp (chunkSize, 1, 0xFFFF);
    // Computed over the whole payload, so every chunk of a transaction carries the same value.
    const auto checksum = checksum16 (payload.data(), static_cast<unsigned> (payload.size()));
    std::vector<Bytes> chunks;
    size_t offset = 0;
    // Runs at least once, so an empty payload still gives one chunk of header alone. 2500 bytes at
    // a chunk size of 995 give chunks at offsets 0, 995 and 1990, the last with 510 bytes.
    do
    {
        const auto n = std::min (payload.size() - offset, static_cast<size_t> (chunkSize));
        const auto header = AmAsyncDataHeader::forChunk (2, transactionId, static_cast<uint32_t> (offset), compressed,
                                                         static_cast<uint32_t> (payload.size()), static_cast<uint16_t> (n), checksum);
        Bytes chunk (AmAsyncDataHeader::size);
        header.writeTo (chunk.data());
        chunk.insert (chunk.end(), payload.begin() + static_cast<std::ptrdiff_t> (offset),
                      payload.begin() + static_cast<std::ptrdiff_t> (offset + n));
        chunks.push_back (std::move (chunk));
        offset += n;
    } while (offset < payload.size());
    return chunks;
}

Bytes EnginePeer::lz4Compress (const Bytes& data)
{
    // Block size, checksums and content size are set otherwise than checkMessage() demands of the
    // client's frames, so a client cannot assume that replies use its own settings.
    LZ4F_preferences_t prefs {};
    prefs.frameInfo.blockSizeID = LZ4F_max256KB;
    prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
    prefs.frameInfo.blockChecksumFlag = LZ4F_blockChecksumEnabled;
    prefs.frameInfo.contentSize = data.size();
    Bytes out (LZ4F_compressFrameBound (data.size(), &prefs));
    const auto n = LZ4F_compressFrame (out.data(), out.size(), data.data(), data.size(), &prefs);
    // A failed compression yields empty bytes.
    out.resize (LZ4F_isError (n) ? 0 : n);
    return out;
}

std::optional<Bytes> EnginePeer::lz4Decompress (const Bytes& frame)
{
    LZ4F_dctx* ctx = nullptr;
    if (LZ4F_isError (LZ4F_createDecompressionContext (&ctx, LZ4F_VERSION)))
        return std::nullopt;
    Bytes out;
    Bytes buffer (1 << 16);
    size_t pos = 0;
    // LZ4F_decompress returns 0 once the frame is complete; the 1 only gets the loop started.
    size_t hint = 1;
    while (hint != 0)
    {
        // Both sizes go in as what is available and come back as what was consumed and produced.
        size_t src = frame.size() - pos;
        size_t dst = buffer.size();
        hint = LZ4F_decompress (ctx, buffer.data(), &dst, frame.data() + pos, &src, nullptr);
        // No progress on an unfinished frame means that the input ended too early. The hint stays
        // nonzero, which the check after the loop turns into a failure.
        if (LZ4F_isError (hint) || (src == 0 && dst == 0 && hint != 0))
            break;
        pos += src;
        out.insert (out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t> (dst));
    }
    LZ4F_freeDecompressionContext (ctx);
    // Bytes left over after the end of the frame count as a failure too.
    if (hint != 0 || pos != frame.size())
        return std::nullopt;
    return out;
}

// ---- peer thread ----

void EnginePeer::problem (std::string text)
{
    // Takes stateLock, so callers must not hold it.
    const std::lock_guard<std::mutex> hold (stateLock);
    violations.push_back (std::move (text));
}

void EnginePeer::run()
{
    while (! threadShouldExit())
    {
        std::deque<std::function<void()>> due;
        {
            const std::lock_guard<std::mutex> hold (tasksLock);
            // Swapped out so that tasks run without tasksLock and other threads can queue more
            // meanwhile.
            due.swap (tasks);
        }
        for (auto& task : due)
            task();

        // poll() ignores a descriptor of -1, so with reading switched off the client's bytes stay
        // in the socket.
        pollfd fds[2] = { { listener.getRawSocketHandle(), POLLIN, 0 }, { client && reading ? client->getRawSocketHandle() : -1, POLLIN, 0 } };
        // The 10 ms limit bounds how long an idle peer takes to notice a queued task or a request
        // to exit.
        if (::poll (fds, 2, 10) <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            acceptClient();
        // acceptClient() may just have replaced the client, and these events then belong to the
        // old one. readClient() receives without blocking, so finding nothing there does no harm.
        if (client != nullptr && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            readClient();
    }
}

void EnginePeer::acceptClient()
{
    std::unique_ptr<juce::StreamingSocket> next (listener.waitForNextConnection());
    if (next == nullptr)
        return;
    // A new connection replaces the current one. This comes before stateLock is taken because
    // dropClient() takes it as well.
    dropClient();
    client = std::move (next);
    const std::lock_guard<std::mutex> hold (stateLock);
    ++accepted;
    clientPresent = true;
}

void EnginePeer::dropClient()
{
    if (client != nullptr)
        client->close();
    client.reset();
    // Half-received packets and transactions go with the connection, and the next client may begin
    // with any transaction id.
    inbox.clear();
    pending.reset();
    lastTransactionId.reset();
    const std::lock_guard<std::mutex> hold (stateLock);
    clientPresent = false;
}

void EnginePeer::writeToClient (const Bytes& bytes)
{
    if (client == nullptr)
        return;
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // The socket may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing
        // to a closed connection into an error instead of a signal that would end the process.
        const auto n = ::send (client->getRawSocketHandle(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t> (n);
    }
}

void EnginePeer::writeTransaction (const Bytes& payload, uint32_t transactionId, bool compressedFlag, ReplyShape s)
{
    const auto chunks = transactionChunks (transactionId, payload, compressedFlag, s.chunkSize);
    // At least 1, or the loop would not advance. Five chunks at two per packet go out as 2, 2 and
    // 1.
    const auto perPacket = static_cast<size_t> (std::max (1, s.chunksPerPacket));
    for (size_t i = 0; i < chunks.size(); i += perPacket)
    {
        const auto last = std::min (chunks.size(), i + perPacket);
        writeToClient (packet (join ({ chunks.begin() + static_cast<std::ptrdiff_t> (i), chunks.begin() + static_cast<std::ptrdiff_t> (last) })));
    }
}

void EnginePeer::readClient()
{
    uint8_t buffer[65536];
    const auto n = ::recv (client->getRawSocketHandle(), buffer, sizeof (buffer), MSG_DONTWAIT);
    // 0 means that the client closed its end; EAGAIN and EINTR only mean that there is nothing to
    // read now.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
    {
        dropClient();
        return;
    }
    if (n < 0)
        return;
    // A read can end inside a packet or bring several, so bytes collect here until a whole packet
    // is present.
    inbox.insert (inbox.end(), buffer, buffer + n);

    while (inbox.size() >= 8)
    {
        if (getLittleEndian (inbox.data()) != packetMagic)
        {
            problem ("packet with a wrong magic");
            dropClient();
            return;
        }
        // Read as signed, so a length of 0x80000000 or more turns negative and fails the same
        // check as 0.
        const auto length = static_cast<int32_t> (getLittleEndian (inbox.data() + 4));
        if (length <= 0 || length > clientBlockSize)
        {
            problem ("packet length " + std::to_string (length));
            dropClient();
            return;
        }
        if (inbox.size() < 8 + static_cast<size_t> (length))
            return;
        const Bytes payload (inbox.begin() + 8, inbox.begin() + 8 + length);
        inbox.erase (inbox.begin(), inbox.begin() + 8 + length);
        checkPacket (payload);
        // Answering the packet may have dropped the client, as the closeMidTransaction fault does.
        if (client == nullptr)
            return;
    }
}

void EnginePeer::checkPacket (const Bytes& payload)
{
    if (payload.size() < AmAsyncDataHeader::size)
    {
        problem ("packet shorter than a chunk header");
        return;
    }
    const auto h = AmAsyncDataHeader::parse (payload.data());
    // Recorded without returning: checking goes on where the data still allows it, so one packet
    // can produce several problems.
    if (payload.size() != static_cast<size_t> (AmAsyncDataHeader::size + h.chunkLength))
        problem ("packet does not hold exactly one chunk");
    if (h.channelByte != 0xE2 || h.version != 2 || h.headerWord6 != 0xFFFFFFFFu || h.headerByte14 != 1 || h.headerByte15 != 0
        || h.headerWord16 != 0 || h.headerWord26 != 0)
        problem ("header constants differ");
    if (h.totalLength() == 0)
    {
        problem ("empty transaction");
        return;
    }

    // Offset 0 starts a new transaction, even over an unfinished one. Ids must rise by one within
    // a connection.
    if (h.offset == 0)
    {
        if (pending)
            problem ("transaction " + std::to_string (pending->header.transactionId) + " left incomplete");
        if (lastTransactionId && h.transactionId != *lastTransactionId + 1)
            problem ("transaction id " + std::to_string (h.transactionId) + " does not follow " + std::to_string (*lastTransactionId));
        lastTransactionId = h.transactionId;
        pending = Pending { h, {} };
    }
    // Chunks must arrive in order and without gaps: each offset has to equal the number of bytes
    // collected so far.
    if (! pending || h.offset != pending->collected.size() || ! h.sameTransactionAs (pending->header))
    {
        problem ("chunk at offset " + std::to_string (h.offset) + " does not continue a transaction");
        pending.reset();
        return;
    }
    const auto left = h.totalLength() - pending->collected.size();
    // Every chunk but the last must be full: 2000 bytes have to come as 995, 995 and 10.
    if (h.chunkLength != std::min<size_t> (left, clientChunkSize))
        problem ("chunk of " + std::to_string (h.chunkLength) + " bytes where " + std::to_string (std::min<size_t> (left, clientChunkSize)) + " belong");
    if (h.checksum != pending->header.checksum)
        problem ("checksum differs between chunks");

    // The declared chunk length may exceed what the packet holds, so the copy stops at the
    // packet's end.
    const auto chunkEnd = std::min (payload.size(), AmAsyncDataHeader::size + static_cast<size_t> (h.chunkLength));
    pending->collected.insert (pending->collected.end(), payload.begin() + AmAsyncDataHeader::size, payload.begin() + static_cast<std::ptrdiff_t> (chunkEnd));
    if (pending->collected.size() < h.totalLength())
        return;

    const auto done = std::move (*pending);
    // Cleared before the message is handled, so that the next transaction is not reported as
    // following an incomplete one.
    pending.reset();
    if (done.collected.size() != h.totalLength())
    {
        problem ("transaction longer than declared");
        return;
    }
    checkMessage (done.header, done.collected);
}

void EnginePeer::checkMessage (const AmAsyncDataHeader& header, const Bytes& payload)
{
    // The checksum covers the bytes as sent, so it is checked before decompression. A mismatch is
    // recorded, and the message is still processed.
    if (checksum16 (payload.data(), static_cast<unsigned> (payload.size())) != header.checksum)
        problem ("checksum mismatch in transaction " + std::to_string (header.transactionId));

    Bytes message = payload;
    if (header.isCompressed())
    {
        LZ4F_dctx* ctx = nullptr;
        LZ4F_frameInfo_t info {};
        size_t consumed = payload.size();
        LZ4F_createDecompressionContext (&ctx, LZ4F_VERSION);
        // Reads only the frame's header, to compare the client's settings; the decoding below uses
        // a context of its own.
        if (LZ4F_isError (LZ4F_getFrameInfo (ctx, &info, payload.data(), &consumed)) || info.blockSizeID != LZ4F_max64KB
            || info.blockMode != LZ4F_blockLinked || info.contentChecksumFlag != LZ4F_noContentChecksum
            || info.blockChecksumFlag != LZ4F_noBlockChecksum || info.contentSize != 0)
            problem ("LZ4 frame settings differ");
        LZ4F_freeDecompressionContext (ctx);

        auto decoded = lz4Decompress (payload);
        if (! decoded)
        {
            problem ("LZ4 frame does not decode");
            return;
        }
        message = std::move (*decoded);
        // A message of exactly 400 bytes must come plain, one of 401 compressed.
        if (message.size() <= compressionThreshold)
            problem ("message of " + std::to_string (message.size()) + " bytes compressed");
    }
    else if (message.size() > compressionThreshold)
    {
        problem ("message of " + std::to_string (message.size()) + " bytes not compressed");
    }

    {
        const std::lock_guard<std::mutex> hold (stateLock);
        // Recorded before the answer goes out, so a test that has the reply also finds its request
        // in requests().
        received.push_back (message);
    }
    answer (message);
}

std::pair<EnginePeer::ReplyShape, std::optional<EnginePeer::Fault>> EnginePeer::takeReplySettings()
{
    const std::lock_guard<std::mutex> hold (stateLock);
    std::optional<Fault> fault;
    if (! faults.empty())
    {
        fault = faults.front();
        faults.pop_front();
    }
    return { shape, fault };
}

void EnginePeer::answer (const Bytes& request)
{
    Responder respond;
    {
        const std::lock_guard<std::mutex> hold (stateLock);
        // Copied so that the responder runs without stateLock and may itself use functions that
        // take it.
        respond = responder;
    }
    // A fault waits for a reply that is actually sent.
    if (auto reply = respond ? respond (request) : std::nullopt)
    {
        const auto [s, fault] = takeReplySettings();
        sendReply (*reply, s, fault);
    }
}

void EnginePeer::sendReply (const Bytes& reply, ReplyShape s, std::optional<Fault> fault)
{
    // The trailing-bytes fault needs an LZ4 frame to append to, so it overrides the reply shape.
    const bool compress = s.compression == Compression::always
        || (s.compression == Compression::automatic && reply.size() > compressionThreshold)
        || fault == Fault::trailingBytesAfterLz4;
    Bytes payload = compress ? lz4Compress (reply) : reply;
    const auto id = nextReplyTransactionId++;
    auto sendIntact = [&] (const Bytes& p, uint32_t transactionId, bool compressedFlag) { writeTransaction (p, transactionId, compressedFlag, s); };
    if (! fault)
    {
        sendIntact (payload, id, compress);
        return;
    }

    // Faults that need a long transaction split the payload in halves (or thirds).
    const int halves = std::max (1, static_cast<int> ((payload.size() + 1) / 2));
    // The half is rounded up: 101 bytes split into 51 and 50. A single byte stays one chunk, and
    // above 131070 bytes the 16-bit limit on chunk size gives more than two.
    auto chunksOf = [&] (const Bytes& p, uint32_t transactionId) { return transactionChunks (transactionId, p, compress, halves); };
    switch (*fault)
    {
        case Fault::badMagic:
        {
            // A bare packet header, with zeros in place of the magic and a length of 4 that no
            // payload follows. The intact reply comes right after it.
            Bytes bad { 0, 0, 0, 0 };
            putLittleEndian (bad, 4);
            writeToClient (bad);
            sendIntact (payload, id, compress);
            break;
        }
        case Fault::zeroLength:
        {
            Bytes empty;
            putLittleEndian (empty, packetMagic);
            putLittleEndian (empty, 0);
            writeToClient (empty);
            sendIntact (payload, id, compress);
            break;
        }
        case Fault::truncatedPacket:
        {
            // The chunk header still declares the full length while the packet's own length
            // matches the shortened content, so only the chunk is short.
            auto chunk = transactionChunks (id, payload, compress, 0xFFFF).front();
            chunk.resize (chunk.size() - 1);
            writeToClient (packet (chunk));
            break;
        }
        case Fault::interleavedTransactions:
        {
            const auto first = chunksOf (payload, id);
            // The same payload under the next id splits into equally many chunks, so one index
            // serves both lists.
            const auto second = chunksOf (payload, nextReplyTransactionId++);
            for (size_t i = 0; i < first.size(); ++i)
            {
                writeToClient (packet (first[i]));
                writeToClient (packet (second[i]));
            }
            break;
        }
        case Fault::offsetGap:
        {
            auto chunks = chunksOf (payload, id);
            // A gap needs a second chunk; a reply that fits in one goes out unchanged.
            if (chunks.size() > 1)
                chunks[1][13] = static_cast<uint8_t> (chunks[1][13] + 1); // low byte of the offset
            for (const auto& c : chunks)
                writeToClient (packet (c));
            break;
        }
        case Fault::checksumMismatch:
        {
            auto chunks = chunksOf (payload, id);
            // All chunks get the same wrong value, so they agree with each other but not with the
            // payload.
            for (auto& c : chunks)
            {
                c[25] = static_cast<uint8_t> (c[25] + 1); // low byte of the checksum
                writeToClient (packet (c));
            }
            break;
        }
        case Fault::trailingBytesAfterLz4:
        {
            // Added before the split into chunks, so the total length and checksum include the
            // extra byte and only the LZ4 frame's end gives it away.
            payload.push_back (0x00);
            sendIntact (payload, id, true);
            break;
        }
        case Fault::closeMidTransaction:
        {
            // Of a payload of two bytes or more, the client gets only the first part before the
            // connection closes.
            writeToClient (packet (chunksOf (payload, id).front()));
            dropClient();
            break;
        }
    }
}
} // namespace ferrin::testing
