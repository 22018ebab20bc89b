#include "app/desktop_scale.h"

#include "base/thread_checks.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace DesktopScale
{
namespace
{
// Beyond any screen made: a value out of this range is a typing error, not a desktop's choice.
constexpr double lowestDpi = 48.0, highestDpi = 960.0;
constexpr double unscaledDpi = 96.0;
} // namespace

std::optional<double> xftDpiOf (const juce::String& resources)
{
    for (const auto& line : juce::StringArray::fromLines (resources))
    {
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
        if (name != "Xft.dpi" || ! line.containsChar (':'))
            continue;
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        if (value.isEmpty() || ! value.containsOnly ("0123456789."))
            return std::nullopt;
        const auto dpi = value.getDoubleValue();
        if (dpi < lowestDpi || dpi > highestDpi)
            return std::nullopt;
        return dpi;
    }
    return std::nullopt;
}

std::optional<double> readXftDpi()
{
    // A connection of its own: the framework's keeps the resources it found when it opened.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return std::nullopt;
    const auto property = XInternAtom (display, "RESOURCE_MANAGER", True);
    std::optional<double> dpi;
    if (property != None)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        constexpr long maxLongs = 1 << 16; // 256 KB of resources is more than any desktop writes
        if (XGetWindowProperty (display, DefaultRootWindow (display), property, 0, maxLongs, False, XA_STRING, &type, &format, &count,
                                &remaining, &data)
                == Success
            && data != nullptr)
        {
            if (type == XA_STRING && format == 8)
                dpi = xftDpiOf (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (count)));
            XFree (data);
        }
    }
    XCloseDisplay (display);
    return dpi;
}

double globalScaleFor (double xftDpi, double screenScale)
{
    return (xftDpi / unscaledDpi) / juce::jmax (screenScale, 0.01);
}

bool follow (juce::Component& window, double xftDpi)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto& desktop = juce::Desktop::getInstance();
    const auto& displays = desktop.getDisplays();
    const auto* display = window.isShowing() ? displays.getDisplayForRect (window.getScreenBounds()) : displays.getPrimaryDisplay();
    if (display == nullptr)
        return false;
    const auto current = desktop.getGlobalScaleFactor();
    // A display's scale already holds the global one.
    const auto wanted = (float) globalScaleFor (xftDpi, display->scale / current);
    if (juce::approximatelyEqual (wanted, current))
        return false;
    desktop.setGlobalScaleFactor (wanted);
    return true;
}
} // namespace DesktopScale
