#include "device_link/ipc_connection.h"

#include <exception>

#include "base/log.h"

IpcConnectionAsyncData::IpcConnectionAsyncData (std::shared_ptr<IpcSocketIfc> s, Client* c)
    : juce::Thread ("Async data IPC Client"), socket (std::move (s)), client (c)
{
    buffer.reserve (initialBufferBytes);
}

IpcConnectionAsyncData::~IpcConnectionAsyncData()
{
    disconnect();
    socket.reset();
}

bool IpcConnectionAsyncData::connect (const juce::String& host, int port)
{
    if (socket == nullptr || ! socket->connect (host, port))
        return false;
    listeners.call ([this] (Listener& l) { l.connectionMade (this); });
    return true;
}

void IpcConnectionAsyncData::disconnect()
{
    signalThreadShouldExit();
    notify();
    if (socket != nullptr && socket->isConnected())
        listeners.call ([this] (Listener& l) { l.connectionLost (this); });

    // The thread goes first: its reads wait in short slices and see the exit request, so the
    // socket is never closed under a read in progress.
    if (getThreadId() != getCurrentThreadId())
        waitWithoutKill();
    if (socket != nullptr)
        socket->close();
}

void IpcConnectionAsyncData::waitWithoutKill()
{
    // juce::Thread::stopThread kills a thread that outlives its time-out, possibly inside a client
    // that holds the transport's and the worker's locks. A delivery in progress is waited for.
    const int limit = stopLimitMs.load();
    if (waitForThreadToExit (limit))
        return;
    ferrin::log::info ("{} still busy after {} ms, waiting for it to end", getThreadName(), limit);
    waitForThreadToExit (-1);
}

bool IpcConnectionAsyncData::isConnected()
{
    return socket != nullptr && socket->isConnected();
}

void IpcConnectionAsyncData::deliver()
{
    if (client == nullptr)
        return;
    // An exception leaving run() would end the thread silently and with it all input.
    try
    {
        client->onData (this, buffer);
    }
    catch (const std::exception& e)
    {
        ferrin::log::error ("Exception while handling IPC data: {}", e.what());
    }
    catch (...)
    {
        ferrin::log::error ("Exception while handling IPC data: {}", "unknown");
    }
}

void IpcConnectionAsyncData::run()
{
    while (! threadShouldExit())
    {
        if (socket != nullptr)
        {
            if (! socket->isConnected())
                break;
            const int result = socket->read (buffer);
            if (result == IpcSocket::packetRead)
            {
                deliver();
                continue;
            }
            if (result == IpcSocket::connectionFailed)
                break;
        }
        wait (pauseAfterFailedReadMs);
    }

    if (! threadShouldExit())
        listeners.call ([this] (Listener& l) { l.connectionLost (this); });
}
