#include "app/display_check.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <unistd.h>

#include "base/utf8_text.h"

namespace
{
// Runs the probe with standard error going to a temporary file, and returns what was written there.
std::string standardErrorOf (const std::function<void()>& probe)
{
    std::fflush (stderr);
    FILE* capture = std::tmpfile();
    const int saved = capture != nullptr ? ::dup (STDERR_FILENO) : -1;
    if (saved < 0 || ::dup2 (::fileno (capture), STDERR_FILENO) < 0)
    {
        if (saved >= 0)
            ::close (saved);
        if (capture != nullptr)
            std::fclose (capture);
        probe();
        return {};
    }

    probe();
    std::fflush (stderr);
    ::dup2 (saved, STDERR_FILENO);
    ::close (saved);

    std::string written;
    std::rewind (capture);
    char buffer[512];
    for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), capture)) > 0 && written.size() < 65536;)
        written.append (buffer, n);
    std::fclose (capture);
    return written;
}
} // namespace

std::optional<juce::String> missingDisplay()
{
    // JUCE would try ":0.0" in place of an unset DISPLAY; an X program does not.
    const auto* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return juce::String ("DISPLAY is not set");

    // Xlib prints the server's reason for a refused connection (once for each of JUCE's two tries):
    // it goes into the one line said instead.
    bool opened = false;
    const auto said = standardErrorOf ([&opened] { opened = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; });
    if (opened)
    {
        std::fputs (said.c_str(), stderr);
        return std::nullopt;
    }

    auto problem = "the X display \"" + juce::String (printableBytes (display)) + "\" cannot be opened";
    const auto reason = juce::String (printableBytes (said)).upToFirstOccurrenceOf ("\n", false, false).trim();
    if (reason.isNotEmpty())
        problem << " (" << reason << ")";
    return problem;
}

juce::String noDisplayMessage (const juce::String& problem, std::string_view program)
{
    return "Ferrin cannot start: " + problem + ". It needs an X display; without one, start it under a virtual display: xvfb-run -a "
        + juce::String (printableBytes (program));
}
