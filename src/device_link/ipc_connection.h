#pragma once

#include <atomic>

#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "device_link/ipc_socket.h"

// A running connection as its users see it.
class IpcConnection
{
public:
    virtual ~IpcConnection() = default;
    virtual bool isConnected() = 0;
};

// The reader thread "Async data IPC Client": reads packets from the socket and hands each to its
// client. It does not reconnect: after a lost connection the owner connects and starts it again.
class IpcConnectionAsyncData : public juce::Thread, public IpcConnection
{
public:
    class Client
    {
    public:
        virtual ~Client() = default;
        // Runs on the reader thread; the result is not used.
        virtual bool onData (IpcConnection* connection, const std::vector<uint8_t>& packet) = 0;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void connectionMade (IpcConnection*) {}
        virtual void connectionLost (IpcConnection*) {}
    };

    static constexpr int initialBufferBytes = 16384;
    static constexpr int pauseAfterFailedReadMs = 1;
    static constexpr int stopTimeoutMs = 3000;

    IpcConnectionAsyncData (std::shared_ptr<IpcSocketIfc> socket, Client* client);
    ~IpcConnectionAsyncData() override;

    // How long disconnect() waits before it says so in the log and waits on; tests shorten it.
    void setStopLimitMs (int ms) { stopLimitMs = ms; }

    [[nodiscard]] bool connect (const juce::String& host, int port);
    // Stops the thread, then closes the socket.
    void disconnect();
    bool isConnected() override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    void run() override;

private:
    void deliver();
    void waitWithoutKill();

    std::shared_ptr<IpcSocketIfc> socket;
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
    Client* client;
    std::vector<uint8_t> buffer;
    std::atomic<int> stopLimitMs { stopTimeoutMs };
};
