#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ferrin::testing
{
// The source side of a drag from another program (XDND version 3, the newest the framework takes,
// offering text/uri-list), played as a file manager plays it: on an X connection and a window of its
// own, it owns the XdndSelection from a server time on and serves the files to every request until it
// is destroyed. Its messages carry that server time, as a file manager's carry the time of the
// pointer event that caused them. Uses only Xlib: the drop helper program links it alone.
class XdndSource
{
public:
    // Connects to the display named by DISPLAY; isOpen() tells whether that worked.
    explicit XdndSource (const std::vector<std::string>& paths);
    ~XdndSource();

    bool isOpen() const;

    // The deepest window under the screen point that says it takes drops (XdndAware), or 0.
    unsigned long targetAt (int x, int y) const;

    // The messages to the target, each sent at once.
    void enter (unsigned long targetWindow);
    void position (int x, int y);
    void drop();
    void leave();

    // Returns once the server has handled everything sent so far: the target's connection then
    // holds every message sent to it.
    void sync();

    // Handles what has arrived without waiting: answers every selection request and notes the
    // target's answers. waitForEvents first waits at most timeoutMs for something to arrive.
    void handleEvents();
    void waitForEvents (int timeoutMs);

    int statusCount() const;
    bool lastStatusAccepted() const;
    int requestsServed() const;
    bool finished() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace ferrin::testing
