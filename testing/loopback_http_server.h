#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

namespace ferrin::testing
{
// A small HTTP/1.1 server on a loopback address (127.0.0.1 unless told otherwise) at an ephemeral
// port, answering GET requests from a table of paths. Each connection gets one answer and is closed.
// It is bounded: it serves a limited number of connections and stops by itself after its lifetime.
class LoopbackHttpServer
{
public:
    struct Response
    {
        enum class Delivery
        {
            whole,   // status line, headers and body at once
            never,   // accepts and reads the request, then says nothing
            trickle, // headers at once, then the body a few bytes at a time
            stall,   // headers and the first trickleBytes of the body, then nothing more
        };

        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        Delivery delivery = Delivery::whole;
        int trickleBytes = 20;
        int trickleIntervalMs = 100;
        // The Content-Length sent: the body's size when absent, no header at all when negative
        // (the body then ends when the connection closes). A value other than the body's size
        // makes a server that says one thing and sends another.
        std::optional<int64_t> declaredLength;

        static Response ok (std::string body);
        static Response withStatus (int status, std::string body);
        static Response redirect (std::string location, int status = 302);
    };

    explicit LoopbackHttpServer (const std::string& address = "127.0.0.1", int lifetimeMs = 60000);
    ~LoopbackHttpServer();

    int port() const { return boundPort; }
    // "http://address:port"
    std::string baseUrl() const;

    // Paths are matched without their query; unknown paths get a 404.
    void setResponse (const std::string& path, Response response);

    // The request targets (path and query) received so far, in order, and their methods ("GET",
    // "HEAD"). A HEAD request is answered with the headers alone.
    std::vector<std::string> requestTargets() const;
    std::vector<std::string> requestMethods() const;
    // Connections accepted so far; after stop, those left waiting in the backlog are counted too.
    int connectionCount() const;

    void stop();

private:
    void acceptLoop();
    void serve (std::unique_ptr<juce::StreamingSocket> connection);
    Response responseFor (const std::string& target) const;
    bool running() const;

    const std::string address;
    const juce::uint32 endTime;
    juce::StreamingSocket listener;
    int boundPort = -1;

    mutable std::mutex mutex;
    std::map<std::string, Response> responses;
    std::vector<std::string> targets;
    std::vector<std::string> methods;
    std::vector<std::thread> connectionThreads;
    std::atomic<int> connections { 0 };
    std::atomic<bool> stopping { false };
    std::thread acceptThread;
};
} // namespace ferrin::testing
