// The window follows the desktop's scale (Xft.dpi), which JUCE 7.0.5 does not read on Linux: the
// resource's text, the global scale for a screen's own scale, and a window opened under a desktop
// that says 192 dpi, on the test's virtual display.
#include "shell_fixture.h"

#include "app/desktop_scale.h"
#include "app/main_window.h"

#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
TEST (DesktopScale, XftDpiIsReadFromTheResourcesAsXrdbWritesThem)
{
    struct Case
    {
        const char* resources;
        std::optional<double> dpi;
    };
    const Case cases[] = {
        { "Xft.dpi:\t192\n", 192.0 },
        { "Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0 },
        { "Xft.dpi: 96", 96.0 },
        { "", std::nullopt },
        { "Xft.dpiX:\t192\n", std::nullopt },
        { "Xft.dpi:\tlarge\n", std::nullopt },
        { "Xft.dpi:\t0\n", std::nullopt },
        { "Xft.dpi:\t100000\n", std::nullopt },
        { "Xft.dpi\n", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DesktopScale::xftDpiOf (c.resources), c.dpi) << c.resources;
}

TEST (DesktopScale, TheGlobalScaleMakesUpWhatTheScreensOwnScaleLacks)
{
    struct Case
    {
        double dpi, screenScale, global;
    };
    const Case cases[] = {
        { 192.0, 1.0, 2.0 }, // the 4K screen that JUCE drew at scale 1
        { 192.0, 2.0, 1.0 }, // JUCE found the screen's scale itself
        { 144.0, 1.0, 1.5 },
        { 96.0, 1.0, 1.0 },
        { 96.0, 2.0, 0.5 }, // the desktop's word counts over the framework's guess from the monitor's size
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (DesktopScale::globalScaleFor (c.dpi, c.screenScale), c.global) << c.dpi << " " << c.screenScale;
}

// Sets the root window's resources of the test's display, as xrdb does, and takes them away again.
class ScopedResources
{
public:
    explicit ScopedResources (const char* text)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        property = XInternAtom (display, "RESOURCE_MANAGER", False);
        XChangeProperty (display, DefaultRootWindow (display), property, XA_STRING, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (text), (int) std::strlen (text));
        XSync (display, False);
    }
    ~ScopedResources()
    {
        if (display == nullptr)
            return;
        XDeleteProperty (display, DefaultRootWindow (display), property);
        XSync (display, False);
        XCloseDisplay (display);
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

private:
    Display* display = nullptr;
    Atom property = 0;
};

// Physical pixels per unit of the window's components: the global scale times the screen's own.
double drawnScale (juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer == nullptr ? 0.0 : window.getDesktopScaleFactor() * peer->getPlatformScaleFactor();
}

TEST (DesktopScale, AWindowOpenedUnderA192DpiDesktopIsDrawnAtTwice)
{
    ShellServices services;
    juce::AudioDeviceManager audio;
    ASSERT_EQ (DesktopScale::readXftDpi(), std::nullopt) << "a fresh display has no resources";
    {
        const ScopedResources resources ("Xft.antialias:\t1\nXft.dpi:\t192\n");
        ASSERT_EQ (DesktopScale::readXftDpi(), 192.0);
        MainWindow window ("Ferrin", services.api, services.poller, services.listingCache, services.settings, services.tree, audio,
                           services.preferences);
        EXPECT_DOUBLE_EQ (drawnScale (window), 2.0);
        // A move to the same screen changes nothing.
        window.setTopLeftPosition (window.getX() + 10, window.getY());
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 2.0f);
    }
    // Without Xft.dpi the framework's own scale stands.
    MainWindow window ("Ferrin", services.api, services.poller, services.listingCache, services.settings, services.tree, audio,
                       services.preferences);
    EXPECT_DOUBLE_EQ (drawnScale (window), 1.0);
}
} // namespace
