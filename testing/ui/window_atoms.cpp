#include "testing/ui/window_atoms.h"

#include <array>
#include <cstdlib>
#include <X11/Xlib.h>

namespace ferrin::testing
{
namespace
{
// Xlib's default handler ends the process on any error. JUCE installs a handler of its own only in
// a stand-alone application, so a test process needs one: a virtual display without a window
// manager lacks atoms such as WM_PROTOCOLS (BadAtom), and tests run side by side on one display,
// so a window of another test process can vanish between JUCE listing the display's windows and
// asking about one of them (BadWindow). Other errors still reach the previous handler.
XErrorHandler previousHandler = nullptr;

int ignoreErrorsOfASharedVirtualDisplay (Display* display, XErrorEvent* event)
{
    if (event->error_code == BadAtom || event->error_code == BadWindow || previousHandler == nullptr)
        return 0;

    return previousHandler (display, event);
}
} // namespace

void prepareDisplayForWindows()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    static const bool handlerInstalled = [] {
        previousHandler = XSetErrorHandler (ignoreErrorsOfASharedVirtualDisplay);
        return true;
    }();
    (void) handlerInstalled;

    // Left open for the life of the process.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    static constexpr std::array names {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_MOTIF_WM_HINTS",
        "XdndAware", "XdndEnter", "XdndLeave", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
        "XdndSelection", "XdndTypeList", "XdndActionList", "XdndActionCopy", "XdndActionPrivate",
        "XdndActionDescription", "XdndActionMove", "XdndActionLink", "XdndActionAsk", "_XEMBED", "_XEMBED_INFO",
        "UTF8_STRING", "CLIPBOARD", "TARGETS"
    };

    for (const auto* name : names)
        XInternAtom (display, name, False);

    XFlush (display);
}
} // namespace ferrin::testing
