/*
 * Sends synthetic key events over a short-lived X connection that is opened and closed within the
 * call.
 */
#include "testing/ui/x_key_events.h"

#include <initializer_list>

#include <X11/Xlib.h>

namespace ferrin::testing
{
bool sendXKeyPressAndRelease (unsigned long window, unsigned long keysym)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    const auto keycode = XKeysymToKeycode (display, (KeySym) keysym);
    if (keycode != 0)
    {
        XKeyEvent event {};
        event.display = display;
        event.window = (Window) window;
        event.root = DefaultRootWindow (display);
        event.subwindow = 0;
        event.time = CurrentTime;
        event.same_screen = True;
        event.keycode = keycode;
        // One event serves both sends: only the type changes, and the event mask must match it.
        for (const auto type : { KeyPress, KeyRelease })
        {
            event.type = type;
            XSendEvent (display, (Window) window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*> (&event));
        }
        // XSendEvent only queues the request in this connection; the round trip makes sure the
        // server has processed both.
        XSync (display, False);
    }
    XCloseDisplay (display);
    return keycode != 0;
}
} // namespace ferrin::testing
