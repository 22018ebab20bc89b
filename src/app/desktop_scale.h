#pragma once

#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

// The desktop's scale factor on Linux. Desktops tell it through the X resource "Xft.dpi" (192 on a
// 4K screen at 200 %), which JUCE 7.0.5 never reads: it takes a screen's scale from GNOME's
// settings (whose "scaling-factor" of 0, meaning automatic, it reads as 1) or from the monitor's
// size in millimetres, so a 4K screen got a window drawn at scale 1. The program therefore sets
// the framework's global scale so that the screen's scale times it is Xft.dpi / 96, at start and
// whenever the window moves to a screen of another scale. Without Xft.dpi the framework's own
// choice stands. Message thread.
namespace DesktopScale
{
// The Xft.dpi of an X resource text (the root window's RESOURCE_MANAGER, as xrdb writes it);
// nothing when it is absent or not a usable number.
std::optional<double> xftDpiOf (const juce::String& resources);

// Xft.dpi of the display in use, read afresh from its root window; nothing without a display.
std::optional<double> readXftDpi();

// The global scale under which a screen of the framework's scale `screenScale` is drawn at dpi / 96.
double globalScaleFor (double xftDpi, double screenScale);

// Sets the global scale for the screen that shows most of the component (the main screen before it
// is shown); true when it changed.
bool follow (juce::Component& window, double xftDpi);
} // namespace DesktopScale
