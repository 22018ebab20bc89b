#include "device_link/ipc_socket.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

#include "base/log.h"
#include "device_link/engine_message_limits.h"
#include "device_link/local_address.h"

using namespace norvane::midi_rpc;

namespace
{
// Short enough that a stopping thread is never killed by juce::Thread::stopThread.
constexpr int waitSliceMs = 50;

// JUCE's waitUntilReady only try-locks the socket's read lock, so a reader and a writer waiting
// at the same time would see spurious errors; poll the descriptor directly instead.
void waitFor (int fd, short events)
{
    pollfd p { fd, events, 0 };
    ::poll (&p, 1, waitSliceMs);
}

void putLittleEndian (uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i, v >>= 8)
        p[i] = static_cast<uint8_t> (v);
}

uint32_t getLittleEndian (const uint8_t* p)
{
    return static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8) | (static_cast<uint32_t> (p[2]) << 16)
        | (static_cast<uint32_t> (p[3]) << 24);
}
} // namespace

IpcSocket::IpcSocket (int deadlineMs) : socket (std::make_unique<juce::StreamingSocket>()), writeDeadlineMs (deadlineMs) {}

IpcSocket::~IpcSocket()
{
    close();
}

bool IpcSocket::connect (const juce::String& host, int port)
{
    close();
    reader.release();

    // The engine relays device calls for this computer only; never open a connection elsewhere.
    if (! isHostOnThisComputer (host))
    {
        ferrin::log::error ("Refusing to connect to {}:{}: not an address of this computer", host, port);
        return false;
    }

    const std::lock_guard<std::mutex> hold (writeLock);
    if (! socket->connect (host, port, connectTimeoutMs))
        return false;
    if (! isPeerOnThisComputer (socket->getRawSocketHandle()))
    {
        ferrin::log::error ("Refusing to connect to {}:{}: not an address of this computer", host, port);
        socket->close();
        return false;
    }
    local = true;
    connected = true;
    return true;
}

void IpcSocket::close()
{
    // Cleared first so that a write waiting for room gives up and releases the lock.
    connected = false;
    const std::lock_guard<std::mutex> hold (writeLock);
    socket->close();
    local = false;
}

void IpcSocket::markBroken()
{
    connected = false;
}

IpcSocket::Transfer IpcSocket::sendAll (const uint8_t* data, size_t length, juce::uint32 deadline)
{
    const int fd = socket->getRawSocketHandle();
    while (length > 0)
    {
        if (! connected || juce::Thread::currentThreadShouldExit())
            return Transfer::failed;
        if (static_cast<int32_t> (juce::Time::getMillisecondCounter() - deadline) >= 0)
        {
            ferrin::log::error ("IPC peer took nothing for {} ms; closing the connection", writeDeadlineMs);
            return Transfer::failed;
        }
        // MSG_NOSIGNAL: a peer that has gone must not raise SIGPIPE and end the process.
        const auto sent = ::send (fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0)
        {
            data += sent;
            length -= static_cast<size_t> (sent);
        }
        else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            waitFor (fd, POLLOUT);
        }
        else if (sent < 0 && errno == EINTR)
        {
            continue;
        }
        else
        {
            markBroken();
            return Transfer::failed;
        }
    }
    return Transfer::done;
}

IpcSocket::Transfer IpcSocket::receiveAll (uint8_t* data, size_t length, bool idleUntilFirstByte)
{
    const int fd = socket->getRawSocketHandle();
    size_t received = 0;
    while (received < length)
    {
        if (! connected)
            return Transfer::failed;
        if (juce::Thread::currentThreadShouldExit())
            return received == 0 && idleUntilFirstByte ? Transfer::interruptedIdle : Transfer::failed;

        const auto n = ::recv (fd, data + received, length - received, MSG_DONTWAIT);
        if (n > 0)
            received += static_cast<size_t> (n);
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            waitFor (fd, POLLIN);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return Transfer::failed; // end of stream or a socket error
    }
    return Transfer::done;
}

int IpcSocket::decodeHeader (const uint8_t* header, int32_t& length)
{
    if (getLittleEndian (header) != magic)
    {
        ferrin::log::error ("Invalid magic header in IPC message");
        return invalidMagic;
    }
    length = static_cast<int32_t> (getLittleEndian (header + 4));
    if (length <= 0)
    {
        ferrin::log::error ("Invalid IPC packet length {}", length);
        return invalidLength;
    }
    if (length > maxIpcPacketBytes)
    {
        ferrin::log::error ("IPC packet of {} bytes exceeds the limit of {} bytes; closing the connection", length, maxIpcPacketBytes);
        return connectionFailed;
    }
    return packetRead;
}

bool IpcSocket::write (const void* data, int length)
{
    if (length <= 0 || data == nullptr)
        return false;

    uint8_t header[headerSize];
    putLittleEndian (header, magic);
    putLittleEndian (header + 4, static_cast<uint32_t> (length));

    const std::lock_guard<std::mutex> hold (writeLock);
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (writeDeadlineMs);
    // A packet cut short leaves the peer reading our next packet as the rest of this one, so any
    // failure once sending began makes the stream unusable.
    if (! connected || sendAll (header, headerSize, deadline) != Transfer::done)
    {
        markBroken();
        ferrin::log::error ("Error writing IPC header to socket");
        return false;
    }
    if (sendAll (static_cast<const uint8_t*> (data), static_cast<size_t> (length), deadline) != Transfer::done)
    {
        markBroken();
        ferrin::log::error ("Error writing IPC payload to socket");
        return false;
    }
    return true;
}

bool IpcSocket::write (const std::vector<uint8_t>& block)
{
    return write (block.data(), static_cast<int> (block.size()));
}

int IpcSocket::read (std::vector<uint8_t>& block)
{
    FERRIN_ASSERT_ONE_THREAD (reader);
    if (! connected)
        return connectionFailed;

    uint8_t header[headerSize];
    const auto headerTransfer = receiveAll (header, headerSize, true);
    if (headerTransfer == Transfer::interruptedIdle)
        return connectionFailed;
    if (headerTransfer != Transfer::done)
    {
        close();
        return connectionFailed;
    }

    int32_t length = 0;
    const int headerResult = decodeHeader (header, length);
    // Past a wrong magic the stream is out of step for good: whatever follows would be read as
    // headers from the middle of packets.
    if (headerResult == connectionFailed || headerResult == invalidMagic)
        close();
    if (headerResult != packetRead)
        return headerResult;

    // Grows with the bytes that actually arrive, never ahead of them by more than one step.
    size_t received = 0;
    while (received < static_cast<size_t> (length))
    {
        const size_t step = std::min (static_cast<size_t> (length) - received, static_cast<size_t> (maxReserveAheadBytes));
        block.resize (received + step);
        if (receiveAll (block.data() + received, step, false) != Transfer::done)
        {
            close();
            return connectionFailed;
        }
        received += step;
    }
    return packetRead;
}
