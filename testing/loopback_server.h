#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

namespace ferrin::testing
{
// A plain listening socket on 127.0.0.1 at an ephemeral port whose accepted side a test drives
// byte by byte, for checking exact bytes on the wire.
class LoopbackServer
{
public:
    LoopbackServer();

    int port() const { return listener.getBoundPort(); }
    // Takes the next connection; a client must already be connecting.
    bool accept();
    bool send (const std::vector<uint8_t>& bytes);
    // Up to n bytes, fewer when the client closes or nothing comes for timeoutMs.
    std::vector<uint8_t> receive (size_t n, int timeoutMs = 5000);
    void closeConnection();
    void stopListening() { listener.close(); }

private:
    juce::StreamingSocket listener;
    std::unique_ptr<juce::StreamingSocket> connection;
};
} // namespace ferrin::testing
