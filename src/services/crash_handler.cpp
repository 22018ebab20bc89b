#include "services/crash_handler.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/thread_checks.h"
#include "services/ferrin_version.h"

namespace
{
// Everything the signal handler touches is prepared here at install, so that the handler itself
// allocates nothing and takes no lock.
struct PreparedReport
{
    std::array<char, 4096> path {};
    // A fresh file beside the report, renamed over it once written.
    std::array<char, 4096> freshPath {};
    std::atomic<bool> hasPath { false };
    std::array<char, 512> reason {};
    std::atomic<bool> reasonClaimed { false };
    std::array<void*, 64> frames {};
    // 0 idle, 1 a thread is writing the report, 2 written. A second crashing thread waits while 1.
    std::atomic<int> phase { 0 };
};

PreparedReport prepared;
std::atomic<bool> anyInstalled { false };
std::terminate_handler chainedTerminate = nullptr;

constexpr std::size_t altStackSize = 128 * 1024;

// Formatting for the handler: fixed buffers, plain write calls.
class ReportWriter
{
public:
    explicit ReportWriter (int fileDescriptor) : fd (fileDescriptor) {}

    void text (const char* s) { text (s, std::strlen (s)); }

    void text (const char* s, std::size_t length)
    {
        while (length > 0)
        {
            const auto written = ::write (fd, s, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            s += written;
            length -= static_cast<std::size_t> (written);
        }
    }

    void decimal (long long value)
    {
        char digits[24];
        auto magnitude = value < 0 ? 0ULL - static_cast<unsigned long long> (value) : static_cast<unsigned long long> (value);
        int at = sizeof (digits);
        do
        {
            digits[--at] = static_cast<char> ('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            digits[--at] = '-';
        text (digits + at, sizeof (digits) - static_cast<std::size_t> (at));
    }

    void hex (std::uintptr_t value)
    {
        char digits[2 + 2 * sizeof (value)];
        digits[0] = '0';
        digits[1] = 'x';
        for (std::size_t i = 0; i < 2 * sizeof (value); ++i)
            digits[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof (value) - 1 - i))) & 0xf];
        text (digits, sizeof (digits));
    }

private:
    int fd;
};

const char* signalName (int signalNumber)
{
    switch (signalNumber)
    {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "unknown signal";
    }
}

void onFatalSignal (int signalNumber, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    int idle = 0;
    if (prepared.phase.compare_exchange_strong (idle, 1))
    {
        writeCrashReport (signalNumber, info);
        prepared.phase.store (2);
    }
    else
    {
        while (prepared.phase.load() == 1)
        {
            const timespec pause { 0, 1000000 };
            nanosleep (&pause, nullptr);
        }
    }

    // End as if no handler had been there. The signal stays blocked until this handler returns, so the
    // process dies by it right then; a fault would also recur on return, now with the default action.
    struct sigaction defaultAction
    {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset (&defaultAction.sa_mask);
    sigaction (signalNumber, &defaultAction, nullptr);
    raise (signalNumber);
    errno = savedErrno;
}

void appendReason (std::size_t& used, const char* text)
{
    while (*text != 0 && used + 1 < prepared.reason.size())
        prepared.reason[used++] = *text++;
    prepared.reason[used] = 0;
}

// Leaves the cause where the abort that follows will find it: the report itself is written by the
// SIGABRT handler, so there is one way to a report.
void onTerminate()
{
    bool unclaimed = false;
    if (prepared.reasonClaimed.compare_exchange_strong (unclaimed, true))
    {
        std::size_t used = 0;
        if (const auto* type = abi::__cxa_current_exception_type())
        {
            appendReason (used, "uncaught exception of type ");
            appendReason (used, type->name());
            try
            {
                throw;
            }
            catch (const std::exception& e)
            {
                appendReason (used, ": ");
                appendReason (used, e.what());
            }
            catch (...)
            {
            }
        }
        else
        {
            appendReason (used, "terminate without an active exception (a pure virtual call or a call of std::terminate)");
        }
    }

    if (chainedTerminate != nullptr)
        chainedTerminate();
    std::abort();
}

std::string readExecutablePath()
{
    std::array<char, 4096> buffer {};
    const auto length = ::readlink ("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string (buffer.data(), static_cast<std::size_t> (length)) : std::string();
}

// Raw bytes: the executable's name need not be UTF-8.
std::string reportPathFor (const juce::File& folder)
{
    const auto executable = readExecutablePath();
    if (executable.empty() || folder == juce::File())
        return {};
    return folder.getFullPathName().toStdString() + "/" + CrashHandler::executableStem (executable) + ".dmp";
}
} // namespace

void writeCrashReport (int signalNumber, const siginfo_t* info)
{
    if (! prepared.hasPath.load())
        return;

    // Whatever stands at either path (a link planted there, a FIFO that would block the open) is
    // never opened: the report goes into a file this handler creates itself, which then replaces
    // the entry at the report's path, whatever that entry was.
    ::unlink (prepared.freshPath.data());
    // Only the user may read it: a backtrace and the program's state are nobody else's business.
    const int fd = ::open (prepared.freshPath.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    ReportWriter out (fd);
    out.text ("Ferrin crash report\nVersion: ");
    out.text (ferrin::shownVersion);
    out.text ("\nSignal: ");
    out.decimal (signalNumber);
    out.text (" (");
    out.text (signalName (signalNumber));
    out.text (")\nFault address: ");
    // Only a fault raised by the kernel has an address; a signal sent by a process (abort) has none.
    if (info != nullptr && info->si_code > 0 && signalNumber != SIGABRT)
        out.hex (reinterpret_cast<std::uintptr_t> (info->si_addr));
    else
        out.text ("none");
    out.text ("\nProcess: ");
    out.decimal (::getpid());
    out.text ("\nThread: ");
    out.decimal (::gettid());
    out.text ("\n");
    if (prepared.reason[0] != 0)
    {
        out.text ("Reason: ");
        out.text (prepared.reason.data());
        out.text ("\n");
    }
    out.text ("Backtrace:\n");
    const int depth = ::backtrace (prepared.frames.data(), static_cast<int> (prepared.frames.size()));
    ::backtrace_symbols_fd (prepared.frames.data(), depth, fd);
    ::close (fd);
    if (::rename (prepared.freshPath.data(), prepared.path.data()) != 0)
        ::unlink (prepared.freshPath.data());
}

CrashHandler::CrashHandler (juce::File reportFolder) : folder (std::move (reportFolder)) {}

CrashHandler::~CrashHandler()
{
    remove();
}

bool CrashHandler::install()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    bool none = false;
    if (installed || ! anyInstalled.compare_exchange_strong (none, true))
        return false;

    const auto path = reportPathFor (folder);
    const auto freshPath = path + ".writing";
    prepared.hasPath = ! path.empty() && freshPath.size() < prepared.freshPath.size();
    if (prepared.hasPath)
    {
        std::memcpy (prepared.path.data(), path.c_str(), path.size() + 1);
        std::memcpy (prepared.freshPath.data(), freshPath.c_str(), freshPath.size() + 1);
    }
    prepared.reason[0] = 0;
    prepared.reasonClaimed = false;
    prepared.phase = 0;

    // The first backtrace loads the unwinder library, which allocates: never let that happen in the handler.
    ::backtrace (prepared.frames.data(), static_cast<int> (prepared.frames.size()));

    altStack.reset (new char[altStackSize]);
    stack_t ours {};
    ours.ss_sp = altStack.get();
    ours.ss_size = altStackSize;
    ::sigaltstack (&ours, &previousAltStack);

    struct sigaction action
    {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);
    // A second fault inside the handler then ends the process at once instead of re-entering it.
    for (const int signalNumber : handledSignals)
        sigaddset (&action.sa_mask, signalNumber);
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction (handledSignals[i], &action, &previousActions[i]);

    previousTerminate = std::set_terminate (onTerminate);
    chainedTerminate = previousTerminate;
    installed = true;
    return true;
}

void CrashHandler::remove()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! installed)
        return;

    std::set_terminate (previousTerminate);
    chainedTerminate = nullptr;
    for (std::size_t i = handledSignals.size(); i-- > 0;)
        ::sigaction (handledSignals[i], &previousActions[i], nullptr);

    stack_t current {};
    ::sigaltstack (nullptr, &current);
    if (current.ss_sp == altStack.get())
    {
        ::sigaltstack (&previousAltStack, nullptr);
        altStack.reset();
    }
    else
    {
        // Removed from another thread: the installing thread may still use the stack, so keep it.
        (void) altStack.release();
    }

    prepared.hasPath = false;
    installed = false;
    anyInstalled = false;
}

juce::File CrashHandler::reportFile() const
{
    const auto path = reportPathFor (folder);
    return path.empty() ? juce::File() : juce::File (juce::String::fromUTF8 (path.c_str()));
}

std::string CrashHandler::executableStem (std::string_view executablePath)
{
    auto name = executablePath.substr (executablePath.find_last_of ("/\\") + 1);
    name = name.substr (0, name.find (':'));
    if (name != "." && name != "..")
        name = name.substr (0, name.rfind ('.'));
    return std::string (name);
}
