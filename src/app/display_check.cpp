#include "app/display_check.h"

#include <cstdlib>

#include "services/utf8_text.h"

std::optional<juce::String> missingDisplay()
{
    // JUCE would try ":0.0" in place of an unset DISPLAY; an X program does not.
    const auto* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return juce::String ("DISPLAY is not set");
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "the X display \"" + juce::String (printableBytes (display)) + "\" cannot be opened";
    return std::nullopt;
}

juce::String noDisplayMessage (const juce::String& problem, std::string_view program)
{
    return "Ferrin cannot start: " + problem + ". It needs an X display; without one, start it under a virtual display: xvfb-run -a "
        + juce::String (printableBytes (program));
}
