// Drops files onto the X window under a screen point as a file manager would (the XDND protocol,
// testing/ui/xdnd_source.h), so that a script can drop files from outside onto the trial build's
// window. Usage: xdnd-drop <x> <y> <file>...   Exit status 0 when the target took the drop,
// 1 when it refused it, 2 on a usage or display error, 3 when the target did not answer in time.

#include "testing/ui/xdnd_source.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s <x> <y> <file>...\n", argv[0]);
        return 2;
    }
    const int x = std::atoi (argv[1]), y = std::atoi (argv[2]);

    ferrin::testing::XdndSource source ({ argv + 3, argv + argc });
    if (! source.isOpen())
    {
        std::fprintf (stderr, "xdnd-drop: no display\n");
        return 2;
    }
    const auto target = source.targetAt (x, y);
    if (target == 0)
    {
        std::fprintf (stderr, "xdnd-drop: no window that takes drops at %d,%d\n", x, y);
        return 2;
    }

    // As a pointer that enters the window and then moves to the point: the enter offers the data,
    // which the window fetches at once; once it has it and has answered, a position at the point
    // tells it where the files are, and its answer to that one decides the drop.
    source.enter (target);

    enum class Phase
    {
        entered,
        positioned,
        dropped
    };
    auto phase = Phase::entered;
    int statusesBeforePosition = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        source.waitForEvents (100);
        if (source.finished())
            return 0;
        if (phase == Phase::entered && source.statusCount() > 0 && source.requestsServed() > 0)
        {
            statusesBeforePosition = source.statusCount();
            source.position (x, y);
            phase = Phase::positioned;
        }
        else if (phase == Phase::positioned && source.statusCount() > statusesBeforePosition)
        {
            if (! source.lastStatusAccepted())
            {
                source.leave();
                std::fprintf (stderr, "xdnd-drop: the window refused the files\n");
                return 1;
            }
            source.drop();
            phase = Phase::dropped;
        }
    }
    std::fprintf (stderr, "xdnd-drop: no answer from the window (%s)\n", phase == Phase::dropped ? "after the drop" : "before it");
    return 3;
}
