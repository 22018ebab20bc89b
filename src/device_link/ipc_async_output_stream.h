#pragma once

#include <cstdint>
#include <vector>

#include "device_link/output_stream.h"

// Buffers written bytes into blocks of at most 1023 bytes and hands each block to its sink as one
// packet. No lock: the owner serialises all use.
class IpcAsyncOutputStream : public Norvane::AbstractOutputStream, public noncopyable
{
public:
    class AsyncInterface
    {
    public:
        virtual ~AsyncInterface() = default;
        // One call sends one packet.
        [[nodiscard]] virtual bool write (const uint8_t* data, unsigned length) = 0;
    };

    static constexpr int blockSize = 1023;

    explicit IpcAsyncOutputStream (AsyncInterface* sink);
    ~IpcAsyncOutputStream() override;

    [[nodiscard]] bool write (uint8_t byte) override;
    [[nodiscard]] bool write (const void* data, int length) override;
    [[nodiscard]] bool flush() override;

    int bytesHeld() const { return static_cast<int> (buffer.size()); }
    // Drops held bytes that belong to a packet that can no longer be completed.
    void discard() { buffer.clear(); }

private:
    [[nodiscard]] bool handToSink();

    AsyncInterface* sink;
    std::vector<uint8_t> buffer;
};
