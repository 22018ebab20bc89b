#pragma once

#include <array>
#include <csignal>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include <juce_core/juce_core.h>

// Writes a text crash report when the process dies of a fatal signal, an uncaught exception or a pure
// virtual call, then lets the process end exactly as it would have without the handler (same signal,
// same exit status, same core dump).
//
// The report goes to <folder>/<stem of the running executable>.dmp and replaces the previous one; the
// folder is not created. It is written to a new file beside it ("<name>.dmp.writing") and renamed into
// place, so a link or a FIFO found at either name is replaced, never written through or waited on.
// The application installs one handler while it runs, on the message thread,
// and only when no debugger is attached (a debugger should see the fault itself).
//
// Handled: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and std::terminate. The signal handlers run on an
// alternate stack of the installing thread, so a stack overflow of that thread is reported too; a
// stack overflow of another thread ends the process without a report.
class CrashHandler
{
public:
    explicit CrashHandler (juce::File folder);
    ~CrashHandler();

    // Prepares everything the handlers need, then installs them, keeping the previous ones.
    // False when a handler of this process is installed already.
    [[nodiscard]] bool install();

    // Restores the previous handlers. Call on the thread that installed.
    void remove();

    bool isInstalled() const { return installed; }

    // The report file for the running executable; empty when the executable cannot be named.
    juce::File reportFile() const;

    // The file-name stem of an executable path: the text after the last "/" or "\", cut at a ":",
    // without the last "." and what follows it ("." and ".." keep their dots).
    static std::string executableStem (std::string_view executablePath);

    static constexpr std::array<int, 5> handledSignals { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };

private:
    juce::File folder;
    bool installed = false;
    std::array<struct sigaction, handledSignals.size()> previousActions {};
    std::terminate_handler previousTerminate = nullptr;
    stack_t previousAltStack {};
    std::unique_ptr<char[]> altStack;

    JUCE_DECLARE_NON_COPYABLE (CrashHandler)
};

// Writes the report of a fatal signal to the prepared path. Async-signal-safe: no allocation, no lock,
// no log line. Called by the installed signal handler; does nothing while no handler is installed.
void writeCrashReport (int signalNumber, const siginfo_t* info);
