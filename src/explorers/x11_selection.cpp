#include "explorers/x11_selection.h"

#include "base/log.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace
{
// Waits for the connection to have input, at most timeoutMs.
void waitForInput (Display* display, int timeoutMs)
{
    pollfd descriptor { ConnectionNumber (display), POLLIN, 0 };
    poll (&descriptor, 1, timeoutMs);
}

// Serves the clipboard from a connection and a window of its own. Only its thread uses the
// connection once started; the message thread hands it content and waits for the claim. JUCE deletes
// it at shutdown, which ends the serving.
class SelectionOwner : public juce::Thread, private juce::DeletedAtShutdown
{
public:
    static SelectionOwner* get()
    {
        if (instance == nullptr)
            if (auto* display = XOpenDisplay (nullptr))
                instance = new SelectionOwner (display);
        return instance;
    }

    ~SelectionOwner() override
    {
        stopThread (2000);
        XDestroyWindow (display, window);
        XCloseDisplay (display);
        instance = nullptr;
    }

    bool claim (std::map<std::string, std::string> contentByTarget)
    {
        std::unique_lock guard (lock);
        pending = std::move (contentByTarget);
        const auto request = ++claimsRequested;
        // The thread answers within one poll interval unless the display hangs.
        claimAnswered.wait_for (guard, std::chrono::seconds (5), [&] { return claimsDone >= request; });
        return claimsDone >= request && lastClaimSucceeded;
    }

private:
    explicit SelectionOwner (Display* d)
        : juce::Thread ("Clipboard owner"),
          display (d),
          window (XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0)),
          clipboard (XInternAtom (d, "CLIPBOARD", False)),
          targets (XInternAtom (d, "TARGETS", False))
    {
        startThread();
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            takePendingClaim();
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                if (event.type == SelectionRequest)
                    answer (event.xselectionrequest);
                else if (event.type == SelectionClear && event.xselectionclear.selection == clipboard)
                    served.clear(); // another program has the clipboard now
            }
            waitForInput (display, 20);
        }
    }

    void takePendingClaim()
    {
        std::map<std::string, std::string> content;
        int request = 0;
        {
            const std::lock_guard guard (lock);
            if (claimsDone == claimsRequested)
                return;
            content = std::move (pending);
            request = claimsRequested;
        }

        XSetSelectionOwner (display, clipboard, window, CurrentTime);
        const bool owned = XGetSelectionOwner (display, clipboard) == window;
        served.clear();
        if (owned)
            for (auto& [target, bytes] : content)
                served[XInternAtom (display, target.c_str(), False)] = std::move (bytes);

        const std::lock_guard guard (lock);
        claimsDone = request;
        lastClaimSucceeded = owned;
        claimAnswered.notify_all();
    }

    void answer (const XSelectionRequestEvent& request)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = request.display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;

        // Obsolete clients name no property: the target is the property then.
        const auto property = request.property == None ? request.target : request.property;
        // One property change must carry the whole content (no incremental sending).
        const auto maxBytes = static_cast<size_t> (std::max (XExtendedMaxRequestSize (display), XMaxRequestSize (display))) * 4 - 1024;

        if (request.selection == clipboard && ! served.empty())
        {
            if (request.target == targets)
            {
                std::vector<long> atoms { static_cast<long> (targets) };
                for (const auto& entry : served)
                    atoms.push_back (static_cast<long> (entry.first));
                XChangeProperty (display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (atoms.data()), static_cast<int> (atoms.size()));
                reply.xselection.property = property;
            }
            else if (const auto found = served.find (request.target); found != served.end())
            {
                if (found->second.size() <= maxBytes)
                {
                    XChangeProperty (display, request.requestor, property, request.target, 8, PropModeReplace,
                                     reinterpret_cast<const unsigned char*> (found->second.data()),
                                     static_cast<int> (found->second.size()));
                    reply.xselection.property = property;
                }
                else
                {
                    ferrin::log::error ("Clipboard content of {} bytes is too large to hand over", found->second.size());
                }
            }
        }

        XSendEvent (display, request.requestor, False, NoEventMask, &reply);
        XFlush (display);
    }

    static inline SelectionOwner* instance = nullptr;

    Display* const display;
    const Window window;
    const Atom clipboard;
    const Atom targets;
    std::map<Atom, std::string> served; // the owner thread's alone

    std::mutex lock;
    std::condition_variable claimAnswered;
    std::map<std::string, std::string> pending;
    int claimsRequested = 0;
    int claimsDone = 0;
    bool lastClaimSucceeded = false;
};

// A connection and window of one read, closed with it.
struct Requestor
{
    Requestor() : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
            XSelectInput (display, window, PropertyChangeMask);
        }
    }

    ~Requestor()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    // Waits for an event of the type on the window until the deadline.
    bool next (int type, XEvent& event, juce::uint32 deadline)
    {
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            if (XCheckTypedWindowEvent (display, window, type, &event))
                return true;
            waitForInput (display, 10);
        }
        return false;
    }

    enum class Read
    {
        ok,
        absent,
        failed
    };

    // Takes the property's bytes (deleting it) and appends them; absent when it is not there. The
    // marker of an incremental transfer is taken without bytes.
    Read take (Atom property, std::string& out, size_t maxBytes, Atom incremental, Atom& type)
    {
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const auto room = static_cast<long> ((maxBytes - std::min (maxBytes, out.size())) / 4 + 1);
        if (XGetWindowProperty (display, window, property, 0, room, True, AnyPropertyType, &type, &format, &items, &after, &data)
            != Success)
            return Read::failed;

        auto result = Read::failed;
        if (type == None)
            result = Read::absent;
        else if (type == incremental)
            result = Read::ok;
        else if (format == 8 && after == 0 && out.size() + items <= maxBytes)
        {
            out.append (reinterpret_cast<const char*> (data), static_cast<size_t> (items));
            result = Read::ok;
        }
        if (data != nullptr)
            XFree (data);
        return result;
    }

    Display* const display;
    Window window = 0;
};
} // namespace

namespace X11Selection
{
bool offer (std::map<std::string, std::string> contentByTarget)
{
    auto* owner = SelectionOwner::get();
    return owner != nullptr && owner->claim (std::move (contentByTarget));
}

namespace
{
// Asks the clipboard's owner for the target into the requestor's property; false when there is no
// owner, it refuses, or it does not answer in time (an owner that hangs costs a paste a few seconds).
bool convert (Requestor& requestor, const char* target, Atom property, juce::uint32 deadline)
{
    auto* display = requestor.display;
    const auto clipboard = XInternAtom (display, "CLIPBOARD", False);
    if (XGetSelectionOwner (display, clipboard) == None)
        return false;
    XConvertSelection (display, clipboard, XInternAtom (display, target, False), property, requestor.window, CurrentTime);
    XFlush (display);
    XEvent event;
    return requestor.next (SelectionNotify, event, deadline) && event.xselection.property != None;
}
} // namespace

std::optional<std::vector<std::string>> targets()
{
    Requestor requestor;
    if (requestor.display == nullptr)
        return std::nullopt;
    auto* display = requestor.display;
    const auto property = XInternAtom (display, "FERRIN_SELECTION", False);
    if (! convert (requestor, "TARGETS", property, juce::Time::getMillisecondCounter() + 3000))
        return std::nullopt;

    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, requestor.window, property, 0, 1024, True, XA_ATOM, &type, &format, &items, &after, &data) != Success)
        return std::nullopt;
    std::vector<std::string> names;
    if (type == XA_ATOM && format == 32)
    {
        // Format 32 arrives as longs, whatever their size.
        const auto* atoms = reinterpret_cast<const long*> (data);
        for (unsigned long i = 0; i < items; ++i)
            if (auto* name = XGetAtomName (display, static_cast<Atom> (atoms[i])))
            {
                names.emplace_back (name);
                XFree (name);
            }
    }
    if (data != nullptr)
        XFree (data);
    return names;
}

std::optional<std::string> request (const std::string& target, size_t maxBytes)
{
    Requestor requestor;
    if (requestor.display == nullptr)
        return std::nullopt;
    auto* display = requestor.display;
    const auto property = XInternAtom (display, "FERRIN_SELECTION", False);
    const auto incremental = XInternAtom (display, "INCR", False);
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    if (! convert (requestor, target.c_str(), property, deadline))
        return std::nullopt;
    XEvent event;

    std::string content;
    Atom type = None;
    if (requestor.take (property, content, maxBytes, incremental, type) != Requestor::Read::ok)
        return std::nullopt;
    if (type != incremental)
        return content;

    // Incremental transfer: each deletion asks for the next chunk; an empty chunk ends it. Events of
    // the property from before the deletion find it gone and are passed over.
    content.clear();
    for (;;)
    {
        if (! requestor.next (PropertyNotify, event, deadline))
            return std::nullopt;
        if (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue)
            continue;
        const auto before = content.size();
        const auto read = requestor.take (property, content, maxBytes, incremental, type);
        if (read == Requestor::Read::failed)
            return std::nullopt;
        if (read == Requestor::Read::ok && content.size() == before)
            return content;
    }
}
} // namespace X11Selection
