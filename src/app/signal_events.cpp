/*
 * Carries signals across a non-blocking pipe, one byte each, and looks the byte up in the action
 * map on the reading side. When the pipe cannot be made, on() installs nothing and signals keep
 * the handling they had.
 */
#include "app/signal_events.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "base/thread_checks.h"

namespace
{
std::atomic<int> signalWriteFd { -1 };

// Runs inside the interrupted code, so it restores errno and keeps to calls allowed there. With
// the pipe full, write() fails rather than blocks.
void writeSignalNumber (int signalNumber)
{
    const auto savedErrno = errno;
    const int fd = signalWriteFd.load();
    if (fd >= 0)
    {
        const auto byte = static_cast<unsigned char> (signalNumber);
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

SignalEvents::SignalEvents()
{
    jassert (signalWriteFd.load() < 0); // one instance at a time
    if (::pipe2 (pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalWriteFd = pipeFds[1];
    juce::LinuxEventLoop::registerFdCallback (pipeFds[0], [this] (int fd) { dispatch (fd); });
}

SignalEvents::~SignalEvents()
{
    // Handlers go back before the pipe closes, so no late signal writes to a closed or reused
    // descriptor.
    for (auto& [signalNumber, action] : previous)
        ::sigaction (signalNumber, &action, nullptr);

    if (pipeFds[0] >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (pipeFds[0]);
        signalWriteFd = -1;
        ::close (pipeFds[0]);
        ::close (pipeFds[1]);
    }
}

void SignalEvents::on (int signalNumber, std::function<void()> action)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (pipeFds[0] < 0)
        return;

    // Stored before the handler is installed. A repeated call stops after this, or previous would
    // save our own handler as the old one.
    actions[signalNumber] = std::move (action);
    if (previous.count (signalNumber) != 0)
        return;

    struct sigaction handler
    {};
    handler.sa_handler = writeSignalNumber;
    sigemptyset (&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    struct sigaction old
    {};
    if (::sigaction (signalNumber, &handler, &old) == 0)
        previous[signalNumber] = old;
}

void SignalEvents::dispatchPending()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (pipeFds[0] >= 0)
        dispatch (pipeFds[0]);
}

void SignalEvents::dispatch (int fd)
{
    unsigned char received[64];
    // Reads until the pipe is empty: 130 waiting bytes come as 64, 64 and 2, then -1 ends the
    // loop.
    for (;;)
    {
        const auto count = ::read (fd, received, sizeof (received));
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
        {
            const auto found = actions.find (received[i]);
            if (found != actions.end() && found->second)
                found->second();
        }
    }
}
