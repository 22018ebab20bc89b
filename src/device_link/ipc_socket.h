#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <juce_core/juce_core.h>

#include "base/thread_checks.h"

// A socket that carries packets: magic 0x3671A379 and a payload length, both little-endian, then
// the payload.
class IpcSocketIfc
{
public:
    virtual ~IpcSocketIfc() = default;
    [[nodiscard]] virtual bool connect (const juce::String& host, int port) = 0;
    virtual void close() = 0;
    virtual bool isConnected() = 0;
    virtual bool isLocal() = 0;
    [[nodiscard]] virtual bool write (const void* data, int length) = 0;
    [[nodiscard]] virtual bool write (const std::vector<uint8_t>& block) = 0;
    // One of the ReadResult values.
    virtual int read (std::vector<uint8_t>& block) = 0;
};

class IpcSocket : public IpcSocketIfc
{
public:
    static constexpr uint32_t magic = 0x3671A379u;
    static constexpr int headerSize = 8;
    static constexpr int connectTimeoutMs = 3000;
    // A packet that cannot go out within this time means a peer that stopped reading: the
    // connection is closed rather than holding the writer (the request worker's thread) for ever.
    static constexpr int defaultWriteDeadlineMs = 5000;

    enum ReadResult
    {
        packetRead = 0,
        invalidMagic = 1,
        invalidLength = 2,
        connectionFailed = 3
    };

    explicit IpcSocket (int writeDeadlineMs = defaultWriteDeadlineMs);
    ~IpcSocket() override;

    // Checks the 8 header bytes of a packet: packetRead with the payload length, invalidMagic,
    // invalidLength (0 or less), or connectionFailed for a length beyond the limit.
    static int decodeHeader (const uint8_t* header, int32_t& length);

    // Refuses (with an error line) a host that is not this computer.
    [[nodiscard]] bool connect (const juce::String& host, int port) override;
    void close() override;
    bool isConnected() override { return connected.load(); }
    bool isLocal() override { return local.load(); }
    [[nodiscard]] bool write (const void* data, int length) override;
    [[nodiscard]] bool write (const std::vector<uint8_t>& block) override;
    // Reads on one thread only. Waits in short slices so that an exit request of the calling
    // juce::Thread or a close() from elsewhere ends it; a failed read, a wrong magic or a packet
    // longer than the limit closes the socket so that everyone sees the connection is gone.
    int read (std::vector<uint8_t>& block) override;

private:
    enum class Transfer
    {
        done,
        failed,
        interruptedIdle
    };

    Transfer sendAll (const uint8_t* data, size_t length, juce::uint32 deadline);
    Transfer receiveAll (uint8_t* data, size_t length, bool idleUntilFirstByte);
    void markBroken();

    std::unique_ptr<juce::StreamingSocket> socket;
    std::atomic<bool> local { false };
    std::atomic<bool> connected { false };
    ferrin::threads::OneThread reader; // handed on at each connect
    std::mutex writeLock;
    const int writeDeadlineMs;
};
