// Drops files onto the X window under a screen point as a file manager would (the XDND protocol,
// version 3, the newest the framework takes; offering text/uri-list), so that a script can drop files from outside onto the trial
// build's window. Usage: xdnd-drop <x> <y> <file>...   Exit status 0 when the target took the drop,
// 1 when it refused it, 2 on a usage or display error, 3 when the target did not answer in time.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/select.h>

namespace
{
struct Atoms
{
    explicit Atoms (Display* d)
        : aware (XInternAtom (d, "XdndAware", False)),
          enter (XInternAtom (d, "XdndEnter", False)),
          position (XInternAtom (d, "XdndPosition", False)),
          status (XInternAtom (d, "XdndStatus", False)),
          drop (XInternAtom (d, "XdndDrop", False)),
          finished (XInternAtom (d, "XdndFinished", False)),
          leave (XInternAtom (d, "XdndLeave", False)),
          selection (XInternAtom (d, "XdndSelection", False)),
          actionCopy (XInternAtom (d, "XdndActionCopy", False)),
          uriList (XInternAtom (d, "text/uri-list", False))
    {
    }
    Atom aware, enter, position, status, drop, finished, leave, selection, actionCopy, uriList;
};

// "file://" followed by the path with every byte outside the unreserved set and "/" percent-encoded.
std::string fileUri (const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path)
    {
        if (std::isalnum (c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            uri += static_cast<char> (c);
        else
            uri += { '%', hex[c >> 4], hex[c & 15] };
    }
    return uri;
}

bool isAware (Display* d, Window w, Atom aware)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const auto ok = XGetWindowProperty (d, w, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success
        && type != None;
    if (data != nullptr)
        XFree (data);
    return ok;
}

// The deepest window under the point that says it takes drops.
Window targetAt (Display* d, int x, int y, Atom aware)
{
    const auto root = DefaultRootWindow (d);
    Window found = None, current = root, child = None;
    int cx = 0, cy = 0;
    while (XTranslateCoordinates (d, root, current, x, y, &cx, &cy, &child) && child != None)
    {
        current = child;
        if (isAware (d, current, aware))
            found = current;
    }
    return found;
}

void sendClientMessage (Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent (d, target, False, NoEventMask, &e);
    XFlush (d);
}

void answerSelectionRequest (Display* d, const XSelectionRequestEvent& request, const Atoms& atoms, const std::string& uris)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.selection == atoms.selection && request.property != None)
    {
        XChangeProperty (d, request.requestor, request.property, request.target, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (uris.data()), static_cast<int> (uris.size()));
        reply.xselection.property = request.property;
    }
    XSendEvent (d, request.requestor, False, NoEventMask, &reply);
    XFlush (d);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s <x> <y> <file>...\n", argv[0]);
        return 2;
    }
    const int x = std::atoi (argv[1]), y = std::atoi (argv[2]);
    std::string uris;
    for (int i = 3; i < argc; ++i)
        uris += fileUri (argv[i]) + "\r\n";

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "xdnd-drop: no display\n");
        return 2;
    }
    const Atoms atoms (display);
    const auto target = targetAt (display, x, y, atoms.aware);
    if (target == None)
    {
        std::fprintf (stderr, "xdnd-drop: no window that takes drops at %d,%d\n", x, y);
        return 2;
    }
    const auto source = XCreateSimpleWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, atoms.selection, source, CurrentTime);

    // As a pointer that enters the window and then moves to the point: the enter offers the data,
    // which the window fetches at once; once it has it and has answered, a position at the point
    // tells it where the files are, and its answer to that one decides the drop.
    const auto xdndVersion = 3L;
    sendClientMessage (display, target, atoms.enter, static_cast<long> (source), xdndVersion << 24, static_cast<long> (atoms.uriList), 0, 0);

    enum class Phase
    {
        entered,
        positioned,
        dropped
    };
    auto phase = Phase::entered;
    bool answeredEnter = false, dataServed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    const auto fd = ConnectionNumber (display);
    while (std::chrono::steady_clock::now() < deadline)
    {
        while (XPending (display) > 0)
        {
            XEvent e;
            XNextEvent (display, &e);
            if (e.type == SelectionRequest)
            {
                answerSelectionRequest (display, e.xselectionrequest, atoms, uris);
                dataServed = true;
            }
            else if (e.type == ClientMessage && e.xclient.message_type == atoms.status)
            {
                if (phase == Phase::entered)
                    answeredEnter = true;
                else if (phase == Phase::positioned)
                {
                    if ((e.xclient.data.l[1] & 1) == 0)
                    {
                        sendClientMessage (display, target, atoms.leave, static_cast<long> (source), 0, 0, 0, 0);
                        std::fprintf (stderr, "xdnd-drop: the window refused the files\n");
                        return 1;
                    }
                    sendClientMessage (display, target, atoms.drop, static_cast<long> (source), 0, CurrentTime, 0, 0);
                    phase = Phase::dropped;
                }
            }
            else if (e.type == ClientMessage && e.xclient.message_type == atoms.finished)
            {
                XDestroyWindow (display, source);
                XCloseDisplay (display);
                return 0;
            }
        }
        if (phase == Phase::entered && answeredEnter && dataServed)
        {
            sendClientMessage (display, target, atoms.position, static_cast<long> (source), 0, (x << 16) | y, CurrentTime,
                               static_cast<long> (atoms.actionCopy));
            phase = Phase::positioned;
        }
        fd_set readable;
        FD_ZERO (&readable);
        FD_SET (fd, &readable);
        timeval wait { 0, 100000 };
        select (fd + 1, &readable, nullptr, nullptr, &wait);
    }
    std::fprintf (stderr, "xdnd-drop: no answer from the window (%s)\n", phase == Phase::dropped ? "after the drop" : "before it");
    return 3;
}
