#include "testing/ui/window_atoms.h"

#include <array>
#include <cstdlib>
#include <dlfcn.h>

namespace ferrin::testing
{
void prepareDisplayForWindows()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // libX11 is loaded at run time, as JUCE itself loads it.
    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Flush = int (*) (void*);

    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
    const auto flush = reinterpret_cast<Flush> (dlsym (library, "XFlush"));

    if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
        return;

    // Left open for the life of the process.
    auto* display = openDisplay (nullptr);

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
        internAtom (display, name, 0);

    flush (display);
}
} // namespace ferrin::testing
