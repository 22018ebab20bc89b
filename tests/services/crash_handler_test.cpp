/*
 * Checks that a crash leaves a readable report and that the process still ends by its own signal.
 * A real crash would take the test runner with it, so a separate probe program is started with a
 * crash mode, a report folder and optionally "removed". runProbe collects how it ended and what it
 * printed, and the tests compare that with the .dmp file in the folder. Only the naming and the
 * installing of the handler are tested inside this process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "services/crash_handler.h"
#include "testing/sanitizer_build.h"

// POSIX leaves this declaration to the program; the probe inherits the test's environment through
// it.
extern char** environ;

namespace
{
// The defaults describe a probe that never started or was killed for hanging: no signal and exit
// code -1, so the callers' checks for a signal fail.
struct ProbeEnd
{
    bool signalled = false;
    int signalNumber = 0;
    int exitCode = -1;
    juce::String output;
};

// Starts the crash probe and waits for its end; a probe that hangs is killed and counts as no signal.
ProbeEnd runProbe (const juce::File& program, const std::vector<std::string>& arguments, const juce::File& outputFile)
{
    // argv points into these strings, so the vector must not change once the pointers are taken.
    std::vector<std::string> texts { program.getFullPathName().toStdString() };
    texts.insert (texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    const auto outputPath = outputFile.getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // These opens happen in the child. O_TRUNC drops the output of an earlier run, and stderr is
    // discarded so that the messages of a deliberate crash don't clutter the test log.
    posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (started != 0)
        return {};

    ProbeEnd end;
    int status = 0;
    // A steady clock keeps the 30 seconds right even when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (::waitpid (pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            ADD_FAILURE() << "the probe hung";
            // The wait after the kill reaps the child. Its status is not decoded, or the SIGKILL
            // sent here would pass for a crash.
            return end;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    // WTERMSIG and WEXITSTATUS have a meaning only after the matching test, hence the fallback
    // values.
    end.signalled = WIFSIGNALED (status);
    end.signalNumber = end.signalled ? WTERMSIG (status) : 0;
    end.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    end.output = outputFile.loadFileAsString();
    return end;
}

// Returns the rest of the line that starts with the key, so "Signal:" gives "11 (SIGSEGV)". The
// newline in front keeps a key from matching in the middle of a line, but also hides the first
// line of a text: callers put "\n" before the probe's output for that reason. A missing key gives
// an empty string.
juce::String valueAfter (const juce::String& text, const juce::String& key)
{
    return text.fromFirstOccurrenceOf ("\n" + key + " ", false, false).upToFirstOccurrenceOf ("\n", false, false);
}

// lstat looks at the name itself, so a link to a plain file doesn't count as one.
bool isPlainFile (const juce::File& file)
{
    struct stat status
    {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}

// Counts every line that isn't blank from the heading to the end, so the backtrace has to be the
// last section of a report. Without the heading the count is 0.
int backtraceFrames (const juce::String& report)
{
    juce::StringArray lines;
    lines.addLines (report.fromFirstOccurrenceOf ("Backtrace:\n", false, false));
    lines.removeEmptyStrings();
    return lines.size();
}

struct CrashHandlerTest : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File root, folder, output;
    const juce::File probe { FERRIN_CRASH_PROBE };

    void SetUp() override
    {
#ifdef FERRIN_SANITIZED_BUILD
        GTEST_SKIP() << "the sanitizer's runtime owns the fatal signals in this build";
#endif
        root = scratch.getFile();
        // The blanks in this name and in the output file's name make sure that paths are passed on
        // whole.
        folder = root.getChildFile ("Norvane Ambrel");
        ASSERT_TRUE (folder.createDirectory());
        output = root.getChildFile ("probe output.txt");
    }
    void TearDown() override { root.deleteRecursively(); }

    juce::File reportOf (const juce::String& stem) const { return folder.getChildFile (stem + ".dmp"); }
};
} // namespace

TEST (CrashHandlerNames, ExecutableStem)
{
    struct Case
    {
        const char* path;
        const char* stem;
    };
    // Both kinds of slash separate folders, only the last extension goes, and a colon in the name
    // ends it. "." and ".." stay as they are, while ".hidden" is all extension and leaves an empty
    // stem.
    for (const auto& c : { Case { "/opt/ferrin/bin/Ferrin", "Ferrin" }, Case { "/tmp/work.copy.exe", "work.copy" },
                           Case { "C:\\Program Files\\Ferrin\\Ferrin.exe", "Ferrin" }, Case { "/x/a.b:stream", "a" },
                           Case { "/x/.", "." }, Case { "/x/..", ".." }, Case { "plain", "plain" }, Case { "/x/.hidden", "" } })
        EXPECT_EQ (CrashHandler::executableStem (c.path), c.stem) << c.path;
}

// Signal actions belong to the whole process, so only one handler may hold them at a time, and
// removing it must put back the action found before.
TEST (CrashHandlerInstall, OneHandlerPerProcessAndNothingWrittenWhenRemoved)
{
    juce::TemporaryFile scratch;
    CrashHandler first (scratch.getFile()), second (scratch.getFile());
    struct sigaction before
    {};
    ::sigaction (SIGSEGV, nullptr, &before);

    ASSERT_TRUE (first.install());
    EXPECT_FALSE (second.install());
    // The stem is that of this test program, so renaming the test target changes the expected
    // file.
    EXPECT_EQ (first.reportFile(), scratch.getFile().getChildFile ("tests_services.dmp"));
    first.remove();

    struct sigaction after
    {};
    ::sigaction (SIGSEGV, nullptr, &after);
    EXPECT_EQ (after.sa_handler, before.sa_handler);
    // The folder is made before the direct call so that a missing folder can't be the reason why
    // no report appears.
    ASSERT_TRUE (scratch.getFile().createDirectory());
    writeCrashReport (SIGSEGV, nullptr);
    EXPECT_FALSE (scratch.getFile().getChildFile ("tests_services.dmp").exists());
    EXPECT_TRUE (second.install());
}

TEST_F (CrashHandlerTest, EachCrashLeavesAReportAndEndsByItsSignal)
{
    struct Case
    {
        const char* mode;
        int signalNumber;
        const char* signalLine;
        const char* reason;
    };
    // In the exception's type, St stands for std and 13 is the length of "runtime_error", as C++
    // mangles names on this platform. The stack overflow can be reported only if the handler runs
    // on a separate stack, since the thread's own is used up. A null reason means that the report
    // must have no Reason line.
    for (const auto& c : { Case { "segv-worker", SIGSEGV, "11 (SIGSEGV)", nullptr },
                           Case { "abort", SIGABRT, "6 (SIGABRT)", nullptr },
                           Case { "exception", SIGABRT, "6 (SIGABRT)", "uncaught exception of type St13runtime_error: thrown by the crash probe" },
                           Case { "pure-virtual", SIGABRT, "6 (SIGABRT)", "terminate without an active exception" },
                           Case { "stack-overflow", SIGSEGV, "11 (SIGSEGV)", nullptr },
                           Case { "two-threads", SIGSEGV, "11 (SIGSEGV)", nullptr } })
    {
        SCOPED_TRACE (c.mode);
        // Without this, a report left by the previous case could satisfy the checks.
        reportOf ("crash_probe").deleteFile();
        const auto end = runProbe (probe, { c.mode, folder.getFullPathName().toStdString() }, output);
        EXPECT_TRUE (end.signalled);
        EXPECT_EQ (end.signalNumber, c.signalNumber);

        const auto report = reportOf ("crash_probe").loadFileAsString();
        ASSERT_TRUE (report.startsWith ("Ferrin crash report\nVersion: 1.10.4\n")) << report;
        struct stat status
        {};
        ASSERT_EQ (::stat (reportOf ("crash_probe").getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ (status.st_mode & 0777, 0600u); // for the user's eyes only
        // The first and last position agree only when the heading occurs once; with two threads
        // crashing, a second report in the same file would show here.
        EXPECT_EQ (report.indexOf ("Ferrin crash report"), report.lastIndexOf ("Ferrin crash report"));
        EXPECT_EQ (valueAfter (report, "Signal:"), c.signalLine);
        EXPECT_GT (valueAfter (report, "Process:").getIntValue(), 0);
        EXPECT_GE (backtraceFrames (report), 5) << report;
        if (c.reason != nullptr)
        {
            EXPECT_TRUE (valueAfter (report, "Reason:").startsWith (c.reason)) << report;
        }
        else
        {
            EXPECT_FALSE (report.contains ("\nReason:")) << report;
        }

        if (juce::String (c.mode) == "segv-worker")
        {
            // The probe prints its own thread ids and the address it touches, so the report is
            // compared with what really happened: the worker must be named, not the main thread.
            EXPECT_EQ (valueAfter (report, "Thread:"), valueAfter ("\n" + end.output, "thread")) << end.output;
            EXPECT_NE (valueAfter (report, "Thread:"), valueAfter ("\n" + end.output, "main"));
            // Compared as numbers, so that prefixes and leading zeros don't matter.
            EXPECT_EQ (valueAfter (report, "Fault address:").getHexValue64(), valueAfter ("\n" + end.output, "address").getHexValue64());
        }
        if (juce::String (c.mode) == "abort")
        {
            EXPECT_EQ (valueAfter (report, "Fault address:"), "none");
        }
        if (juce::String (c.mode) == "stack-overflow")
        {
            EXPECT_EQ (valueAfter (report, "Thread:"), valueAfter ("\n" + end.output, "main"));
        }
    }
}

// Writing no report must not change the ending: both the segfault and the abort still show their
// own signal. The handler must not create the missing folder either.
TEST_F (CrashHandlerTest, AMissingFolderOrARemovedHandlerWritesNothingAndTheEndingStays)
{
    const auto missing = root.getChildFile ("absent");
    for (const auto& mode : { "segv-worker", "abort" })
    {
        SCOPED_TRACE (mode);
        auto end = runProbe (probe, { mode, missing.getFullPathName().toStdString() }, output);
        EXPECT_TRUE (end.signalled);
        EXPECT_EQ (end.signalNumber, juce::String (mode) == "abort" ? SIGABRT : SIGSEGV);
        EXPECT_FALSE (missing.exists());

        // The folder exists in this run, so only the removal can explain that there is no report.
        end = runProbe (probe, { mode, folder.getFullPathName().toStdString(), "removed" }, output);
        EXPECT_TRUE (end.signalled);
        EXPECT_EQ (end.signalNumber, juce::String (mode) == "abort" ? SIGABRT : SIGSEGV);
        EXPECT_FALSE (reportOf ("crash_probe").exists());
    }
}

TEST_F (CrashHandlerTest, TheReportIsNamedAfterTheRunningExecutable)
{
    // A name with two dots tells the last extension from the rest: the report is work.copy.dmp,
    // and neither the full name nor the probe's original name may appear.
    const auto copy = root.getChildFile ("work.copy.exe");
    ASSERT_TRUE (probe.copyFileTo (copy));
    ASSERT_TRUE (copy.setExecutePermission (true));

    const auto end = runProbe (copy, { "abort", folder.getFullPathName().toStdString() }, output);
    EXPECT_EQ (end.signalNumber, SIGABRT);
    EXPECT_TRUE (reportOf ("work.copy").existsAsFile());
    EXPECT_FALSE (reportOf ("crash_probe").exists());
    EXPECT_FALSE (reportOf ("work.copy.exe").exists());
}

// A link followed on writing would overwrite the victim's text, and opening a FIFO without a
// reader would block the crashing process until runProbe gives up after 30 seconds. Both the
// report's final name and the name used while writing are tried.
TEST_F (CrashHandlerTest, AnythingPlantedAtTheReportsNameIsReplacedNeverWrittenThroughOrWaitedOn)
{
    const auto victim = root.getChildFile ("victim.txt");
    const auto report = reportOf ("crash_probe");
    const auto fresh = folder.getChildFile ("crash_probe.dmp.writing");
    const auto plantLink = [&] (const juce::File& at) { return ::symlink (victim.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0; };
    const auto plantFifo = [] (const juce::File& at) { return ::mkfifo (at.getFullPathName().toRawUTF8(), 0600) == 0; };

    struct Case
    {
        const char* what;
        std::function<bool()> plant;
    };
    const Case cases[] {
        { "a link at the report's name", [&] { return plantLink (report); } },
        { "a link to nowhere at the report's name", [&] { return ::symlink ("/nonexistent/x", report.getFullPathName().toRawUTF8()) == 0; } },
        { "a FIFO at the report's name", [&] { return plantFifo (report); } },
        { "a link at the fresh file's name", [&] { return plantLink (fresh); } },
        { "a FIFO at the fresh file's name", [&] { return plantFifo (fresh); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The victim gets its text back for each case. unlink then removes the links and FIFOs
        // themselves, not what they point to; its result is ignored because the names may not
        // exist yet.
        ASSERT_TRUE (victim.replaceWithText ("not a report"));
        ::unlink (report.getFullPathName().toRawUTF8());
        ::unlink (fresh.getFullPathName().toRawUTF8());
        ASSERT_TRUE (c.plant());

        const auto end = runProbe (probe, { "abort", folder.getFullPathName().toStdString() }, output);
        EXPECT_TRUE (end.signalled);
        EXPECT_EQ (end.signalNumber, SIGABRT);
        EXPECT_EQ (victim.loadFileAsString(), "not a report");
        // Reading a FIFO would block the test: only a plain file is read.
        ASSERT_TRUE (isPlainFile (report));
        EXPECT_TRUE (report.loadFileAsString().startsWith ("Ferrin crash report\n"));
        // The name used while writing must be gone once the report is complete, even when
        // something was planted there.
        EXPECT_FALSE (fresh.exists());
    }
}
