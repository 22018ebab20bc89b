/*
 * Plays a drag source by exchanging client messages with a target window and serving file URIs
 * through the X selection. A caller checks isOpen(), finds a window with targetAt, then calls
 * enter, which stores the target that position, drop and leave send to. Replies are only noticed
 * while handleEvents or waitForEvents runs, so the caller has to keep calling one of them, after
 * the drop as well, for the target to get its data. All state sits in one Connection, whose
 * counters and flags run on across several drags.
 */
#include "testing/ui/xdnd_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <sys/select.h>

namespace ferrin::testing
{
namespace
{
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
    // Only the property's presence matters: the call also succeeds when the window lacks it, but
    // then leaves the type None.
    const auto ok = XGetWindowProperty (d, w, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success
        && type != None;
    if (data != nullptr)
        XFree (data);
    return ok;
}

// The server's time now, as the time of a property change on the window: what a program that has
// no input event at hand uses where the protocol asks for a time.
Time serverTime (Display* d, Window w)
{
    // The mask must be selected before the change, or XWindowEvent would wait for an event that
    // never comes. Appending zero bytes leaves the property's data as it was but still raises the
    // event.
    XSelectInput (d, w, PropertyChangeMask);
    const auto atom = XInternAtom (d, "FERRIN_XDND_SOURCE_TIME", False);
    XChangeProperty (d, w, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XWindowEvent (d, w, PropertyChangeMask, &e);
    return e.xproperty.time;
}
} // namespace

// Owns the display connection and the drag's state. Members are initialised in declaration order,
// so display, window and time must stay in that order: each is made from the ones before it.
struct XdndSource::Connection
{
    explicit Connection (Display* d)
        : display (d),
          window (XCreateSimpleWindow (d, DefaultRootWindow (d), -10, -10, 1, 1, 0, 0, 0)),
          time (serverTime (d, window)),
          aware (XInternAtom (d, "XdndAware", False)),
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
        XSetSelectionOwner (d, selection, window, time);
    }

    ~Connection()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    // Puts the source window in the first data slot, where the target finds whom to answer. With
    // no event mask the server delivers to the client that created the target window. The flush
    // matters because the caller may not touch this connection again for a while.
    void send (Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.display = display;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long> (window);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent (display, target, False, NoEventMask, &e);
        XFlush (display);
    }

    void answer (const XSelectionRequestEvent& request)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // None tells the requestor that it was refused; it stays so unless the data is stored
        // below.
        reply.xselection.property = None;
        if (request.selection == selection && request.property != None)
        {
            XChangeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (uris.data()), static_cast<int> (uris.size()));
            reply.xselection.property = request.property;
        }
        XSendEvent (display, request.requestor, False, NoEventMask, &reply);
        XFlush (display);
        // Refused requests count too.
        ++served;
    }

    Display* const display;
    const Window window;
    const Time time;
    const Atom aware, enter, position, status, drop, finished, leave, selection, actionCopy, uriList;
    std::string uris;
    Window target = None;
    int statuses = 0, served = 0;
    bool accepted = false, done = false;
};

XdndSource::XdndSource (const std::vector<std::string>& paths)
{
    // Without a display the pointer stays null, and every method except isOpen() dereferences it
    // unchecked.
    if (auto* display = XOpenDisplay (nullptr))
    {
        connection = std::make_unique<Connection> (display);
        // The selection is already owned here, but requests are answered only in handleEvents, so
        // none can see a half-built list.
        for (const auto& path : paths)
            connection->uris += fileUri (path) + "\r\n";
    }
}

XdndSource::~XdndSource() = default;

bool XdndSource::isOpen() const
{
    return connection != nullptr;
}

unsigned long XdndSource::targetAt (int x, int y) const
{
    auto* d = connection->display;
    const auto root = DefaultRootWindow (d);
    Window found = None, current = root, child = None;
    int cx = 0, cy = 0;
    // Each step moves to the child under the point until there is none, and a deeper aware window
    // replaces a shallower one. For root, plain frame, aware client, plain inner child, the result
    // is the client.
    while (XTranslateCoordinates (d, root, current, x, y, &cx, &cy, &child) && child != None)
    {
        current = child;
        if (isAware (d, current, connection->aware))
            found = current;
    }
    return found;
}

void XdndSource::enter (unsigned long targetWindow)
{
    constexpr long xdndVersion = 3;
    connection->target = targetWindow;
    // The version fills the top byte, 3 giving 0x03000000. The low bit stays clear, meaning that
    // the offered types all fit in this message; here there is one.
    connection->send (connection->enter, xdndVersion << 24, static_cast<long> (connection->uriList), None, None);
}

void XdndSource::position (int x, int y)
{
    // Root coordinates share one value, x in the upper 16 bits: (300, 200) gives 0x012C00C8.
    // Neither may be negative, since a negative y would overwrite x.
    connection->send (connection->position, 0, (x << 16) | y, static_cast<long> (connection->time),
                      static_cast<long> (connection->actionCopy));
}

void XdndSource::drop()
{
    connection->send (connection->drop, 0, static_cast<long> (connection->time), 0, 0);
}

void XdndSource::leave()
{
    connection->send (connection->leave, 0, 0, 0, 0);
}

void XdndSource::sync()
{
    // False keeps events that arrive meanwhile in the queue for handleEvents.
    XSync (connection->display, False);
}

void XdndSource::handleEvents()
{
    auto& c = *connection;
    while (XPending (c.display) > 0)
    {
        XEvent e;
        XNextEvent (c.display, &e);
        if (e.type == SelectionRequest)
        {
            c.answer (e.xselectionrequest);
        }
        else if (e.type == ClientMessage && e.xclient.message_type == c.status)
        {
            ++c.statuses;
            // Bit 0 is the target's consent, so 3 accepts and 2 refuses; the latest status wins.
            c.accepted = (e.xclient.data.l[1] & 1) != 0;
        }
        else if (e.type == ClientMessage && e.xclient.message_type == c.finished)
        {
            c.done = true;
        }
    }
}

void XdndSource::waitForEvents (int timeoutMs)
{
    // Only an empty queue may wait on the connection: a reply read earlier may have queued events.
    if (XPending (connection->display) == 0)
    {
        const auto fd = ConnectionNumber (connection->display);
        fd_set readable;
        FD_ZERO (&readable);
        FD_SET (fd, &readable);
        // Splits into seconds and microseconds: 1500 ms gives 1 and 500000.
        timeval wait { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
        // The result is not needed: after a timeout handleEvents simply finds nothing queued.
        select (fd + 1, &readable, nullptr, nullptr, &wait);
    }
    handleEvents();
}

int XdndSource::statusCount() const
{
    return connection->statuses;
}

bool XdndSource::lastStatusAccepted() const
{
    return connection->accepted;
}

int XdndSource::requestsServed() const
{
    return connection->served;
}

bool XdndSource::finished() const
{
    return connection->done;
}
} // namespace ferrin::testing
