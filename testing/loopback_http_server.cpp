/*
 * Answers HTTP requests from a table that the test fills, and can also answer slowly, partly or
 * not at all. One thread accepts connections and gives each a thread of its own, which reads the
 * request head, records it, looks up the response and sends it as its delivery says. The table,
 * the recorded requests and the list of threads share one mutex. The loops watch running(), so
 * that stop(), which joins the threads, need not wait for a client to act.
 */
#include "testing/loopback_http_server.h"

#include <algorithm>

namespace ferrin::testing
{
namespace
{
constexpr int maxConnections = 64;
// Waits for a connection or for request bytes last at most this long before running() is checked
// again, so a silent client cannot hold up stop() for much longer.
constexpr int sliceMs = 20;
constexpr size_t maxRequestBytes = 16384;

const char* reasonPhrase (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

bool writeAll (juce::StreamingSocket& socket, const std::string& bytes)
{
    // An empty text counts as sent without a call to write; a short write counts as a failure.
    return bytes.empty() || socket.write (bytes.data(), static_cast<int> (bytes.size())) == static_cast<int> (bytes.size());
}
} // namespace

LoopbackHttpServer::Response LoopbackHttpServer::Response::ok (std::string body)
{
    return withStatus (200, std::move (body));
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::withStatus (int status, std::string body)
{
    Response r;
    r.status = status;
    r.body = std::move (body);
    return r;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::redirect (std::string location, int status)
{
    Response r;
    r.status = status;
    r.headers.emplace_back ("Location", std::move (location));
    return r;
}

LoopbackHttpServer::LoopbackHttpServer (const std::string& a, int lifetimeMs)
    : address (a), endTime (juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (lifetimeMs))
{
    jassert (address.rfind ("127.", 0) == 0); // loopback only
    if (listener.createListener (0, address))
        boundPort = listener.getBoundPort();
    // Started last, once the port is known, because the new thread uses the listener at once.
    acceptThread = std::thread ([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

std::string LoopbackHttpServer::baseUrl() const
{
    return "http://" + address + ":" + std::to_string (boundPort);
}

void LoopbackHttpServer::setResponse (const std::string& path, Response response)
{
    const std::lock_guard lock (mutex);
    responses[path] = std::move (response);
}

std::vector<std::string> LoopbackHttpServer::requestTargets() const
{
    const std::lock_guard lock (mutex);
    return targets;
}

std::vector<std::string> LoopbackHttpServer::requestMethods() const
{
    const std::lock_guard lock (mutex);
    return methods;
}

int LoopbackHttpServer::connectionCount() const
{
    return connections;
}

bool LoopbackHttpServer::running() const
{
    return ! stopping && juce::Time::getMillisecondCounter() < endTime;
}

void LoopbackHttpServer::stop()
{
    // The first call does the work; a later one, such as the destructor's after an explicit
    // stop(), returns here.
    if (stopping.exchange (true))
        return;
    // Once this thread has ended, nothing else uses the listener or adds connection threads, so
    // both can be taken down below.
    if (acceptThread.joinable())
        acceptThread.join();
    // A connection still waiting in the backlog counts too.
    if (listener.waitUntilReady (true, 0) == 1)
        ++connections;
    listener.close();

    std::vector<std::thread> threads;
    {
        // The threads are taken out under the lock but joined without it: serve() locks the same
        // mutex to record its request, and joining while holding it could wait forever.
        const std::lock_guard lock (mutex);
        threads.swap (connectionThreads);
    }
    for (auto& t : threads)
        t.join();
}

void LoopbackHttpServer::acceptLoop()
{
    while (running() && connections < maxConnections)
    {
        if (listener.waitUntilReady (true, sliceMs) != 1)
            continue;
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
        if (connection == nullptr)
            continue;
        // Counted on acceptance, so a client that never sends a request counts too.
        ++connections;
        const std::lock_guard lock (mutex);
        // The new thread takes over the socket; serve() owns it from then on, and the connection
        // closes when serve() returns.
        connectionThreads.emplace_back ([this, raw = connection.release()] {
            serve (std::unique_ptr<juce::StreamingSocket> (raw));
        });
    }
}

LoopbackHttpServer::Response LoopbackHttpServer::responseFor (const std::string& target) const
{
    // "/a?x=1" is looked up as "/a"; without a '?' find gives npos and the whole target is kept.
    const auto path = target.substr (0, target.find ('?'));
    const std::lock_guard lock (mutex);
    // The entry is copied under the lock, so setResponse may replace it while this answer is still
    // being sent.
    if (const auto found = responses.find (path); found != responses.end())
        return found->second;
    return Response::withStatus (404, "no such path");
}

void LoopbackHttpServer::serve (std::unique_ptr<juce::StreamingSocket> connection)
{
    // The request head, up to its blank line.
    std::string request;
    // The head may arrive in several pieces. The size is checked before each read, so the text can
    // pass the limit by less than one buffer: 16383 bytes plus 1024 makes 17407.
    while (running() && request.find ("\r\n\r\n") == std::string::npos && request.size() < maxRequestBytes)
    {
        if (connection->waitUntilReady (true, sliceMs) != 1)
            continue;
        char buffer[1024];
        const int got = connection->read (buffer, sizeof (buffer), false);
        if (got <= 0)
            return;
        request.append (buffer, static_cast<size_t> (got));
    }
    // The loop also ends at the size limit or when the server stops; an unfinished head is neither
    // recorded nor answered.
    if (request.find ("\r\n\r\n") == std::string::npos)
        return;

    // "GET <target> HTTP/1.1"
    const auto firstSpace = request.find (' ');
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 = 6
    // characters from position 4.
    const auto secondSpace = request.find (' ', firstSpace + 1);
    const auto method = request.substr (0, firstSpace);
    const auto target = request.substr (firstSpace + 1, secondSpace - firstSpace - 1);
    {
        // Recorded before anything is sent, so a client that has its answer will find its request
        // in the lists.
        const std::lock_guard lock (mutex);
        targets.push_back (target);
        methods.push_back (method);
    }

    // Holds the connection until the client gives up or the server stops.
    const auto holdConnection = [&] {
        char buffer[256];
        // Whatever the client still sends is read and dropped; a read of 0 or less means that it
        // has gone.
        while (running())
            if (connection->waitUntilReady (true, sliceMs) == 1 && connection->read (buffer, sizeof (buffer), false) <= 0)
                return;
    };

    const auto response = responseFor (target);
    if (response.delivery == Response::Delivery::never)
    {
        holdConnection();
        return;
    }

    const auto declared = response.declaredLength.value_or (static_cast<int64_t> (response.body.size()));
    std::string head = "HTTP/1.1 " + std::to_string (response.status) + " " + reasonPhrase (response.status) + "\r\n";
    if (declared >= 0)
        head += "Content-Length: " + std::to_string (declared) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";

    // Content-Length still tells the size of the body that a GET would get. This check follows the
    // one for never, so a HEAD request to such a path gets silence too.
    if (method == "HEAD")
    {
        writeAll (*connection, head);
        return;
    }

    if (response.delivery == Response::Delivery::whole)
    {
        writeAll (*connection, head + response.body);
        return;
    }

    if (response.delivery == Response::Delivery::stall)
    {
        // Kept between 0 and the body's size: 20 bytes asked of a 5-byte body send 5.
        const auto sent = std::min (response.body.size(), static_cast<size_t> (std::max (0, response.trickleBytes)));
        if (writeAll (*connection, head + response.body.substr (0, sent)))
            holdConnection();
        return;
    }

    if (! writeAll (*connection, head))
        return;
    // At least 1, since a step of 0 would never reach the end of the body.
    const auto step = static_cast<size_t> (std::max (1, response.trickleBytes));
    // A 50-byte body with a step of 20 goes out as 20, 20 and 10 bytes; substr shortens the last
    // piece.
    for (size_t sent = 0; sent < response.body.size() && running(); sent += step)
    {
        if (! writeAll (*connection, response.body.substr (sent, step)))
            return;
        // A client that has gone shows as readable with nothing to read.
        char probe;
        // This wait is also the pause between pieces; it ends early when the client sends
        // something or closes.
        if (connection->waitUntilReady (true, response.trickleIntervalMs) == 1 && connection->read (&probe, 1, false) <= 0)
            return;
    }
}
} // namespace ferrin::testing
