/*
 * Gives a test the server's end of one TCP connection at a time. Until accept() has succeeded,
 * send() returns false and receive() returns nothing.
 */
#include "testing/loopback_server.h"

namespace ferrin::testing
{
LoopbackServer::LoopbackServer()
{
    listener.createListener (0, "127.0.0.1");
}

bool LoopbackServer::accept()
{
    connection.reset (listener.waitForNextConnection());
    return connection != nullptr;
}

bool LoopbackServer::send (const std::vector<uint8_t>& bytes)
{
    return connection != nullptr && connection->write (bytes.data(), static_cast<int> (bytes.size())) == static_cast<int> (bytes.size());
}

std::vector<uint8_t> LoopbackServer::receive (size_t n, int timeoutMs)
{
    std::vector<uint8_t> out (n);
    size_t got = 0;
    // The timeout applies to each wait and not to the whole call, so a client that sends in small
    // pieces can make it last longer.
    while (connection != nullptr && got < n && connection->waitUntilReady (true, timeoutMs) == 1)
    {
        const int r = connection->read (out.data() + got, static_cast<int> (n - got), false);
        if (r <= 0)
            break;
        got += static_cast<size_t> (r);
    }
    // If 4 of 10 bytes came, the result has 4 and no zero padding.
    out.resize (got);
    return out;
}

void LoopbackServer::closeConnection()
{
    if (connection != nullptr)
        connection->close();
}
} // namespace ferrin::testing
