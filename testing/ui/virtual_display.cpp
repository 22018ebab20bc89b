#include "testing/ui/virtual_display.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrin::testing
{
namespace
{
pid_t serverPid = -1;

void stopServer()
{
    if (serverPid > 0)
    {
        ::kill (serverPid, SIGTERM);
        ::waitpid (serverPid, nullptr, 0);
        serverPid = -1;
    }
}

// Xvfb writes the display number it chose, then a newline, to the descriptor it was given.
std::string readDisplayNumber (int fd)
{
    std::string number;
    for (int waited = 0; waited < 20000;)
    {
        pollfd entry { fd, POLLIN, 0 };
        const auto ready = ::poll (&entry, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
        {
            waited += 100;
            continue;
        }
        char c = 0;
        if (::read (fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return number;
        number += c;
    }
    return {};
}
} // namespace

bool ensureDisplay()
{
    // GUI tests run side by side: on one shared display each process's windows take the keyboard
    // focus from the others, and JUCE closes a popup menu as soon as its process loses the focus.
    const auto* own = std::getenv ("FERRIN_OWN_DISPLAY");
    const bool wantsOwn = own != nullptr && std::string (own) == "1";
    if (const auto* display = std::getenv ("DISPLAY"); ! wantsOwn && display != nullptr && *display != 0)
        return true;

    int fds[2];
    if (::pipe (fds) != 0)
        return false;
    ::fcntl (fds[0], F_SETFD, FD_CLOEXEC);

    const auto fdText = std::to_string (fds[1]);
    // FERRIN_OWN_DISPLAY_SIZE (e.g. 1366x768) runs the same tests on another screen.
    const auto* size = std::getenv ("FERRIN_OWN_DISPLAY_SIZE");
    const auto screen = (size != nullptr && *size != 0 ? std::string (size) : std::string ("1600x1000")) + "x24";
    const char* arguments[] { "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr };
    const auto parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // A test killed on its timeout must not leave its server behind.
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit (127);
        ::execvp ("Xvfb", const_cast<char* const*> (arguments));
        ::_exit (127);
    }
    ::close (fds[1]);
    if (pid < 0)
    {
        ::close (fds[0]);
        return false;
    }

    serverPid = pid;
    std::atexit (stopServer);
    const auto number = readDisplayNumber (fds[0]);
    ::close (fds[0]);
    if (number.empty())
    {
        stopServer();
        return false;
    }

    ::setenv ("DISPLAY", (":" + number).c_str(), 1);
    return true;
}
} // namespace ferrin::testing
