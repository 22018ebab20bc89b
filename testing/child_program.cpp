/*
 * Starts a program with posix_spawnp, reads its output through a pipe and collects its exit
 * status. A nonzero pid means a program not yet waited for; reap is the one place that waits for
 * it, records the status and clears pid. Both kill and waitForEnd go through it, and start first
 * ends whatever the object still holds.
 */
#include "testing/child_program.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ferrin::testing
{
ChildProgram::~ChildProgram()
{
    kill();
    closeOutput();
}

bool ChildProgram::start (const juce::StringArray& command, Capture capture)
{
    kill();
    closeOutput();
    status = -1;
    if (command.isEmpty())
        return false;

    const bool captureOutput = capture != Capture::nothing;
    int pipeEnds[2] = { -1, -1 };
    // Close-on-exec keeps the pipe out of other programs spawned meanwhile; the dup2 copies made
    // for this child do not carry the flag.
    if (captureOutput && ::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (captureOutput)
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (capture == Capture::outputAndErrors)
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back (word.toStdString());
    // The pointers lead into words, which must be complete before they are taken: growth could
    // move the strings.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    const int result = ::posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // While this end stayed open here, readAllOutput would never see the end of the output.
    if (captureOutput)
        ::close (pipeEnds[1]);
    if (result != 0)
    {
        pid = 0;
        if (captureOutput)
            ::close (pipeEnds[0]);
        return false;
    }
    outputFd = captureOutput ? pipeEnds[0] : -1;
    return true;
}

juce::String ChildProgram::readAllOutput()
{
    juce::MemoryOutputStream collected;
    char buffer[4096];
    while (outputFd >= 0)
    {
        const auto count = ::read (outputFd, buffer, sizeof (buffer));
        if (count > 0)
            collected.write (buffer, static_cast<size_t> (count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    return collected.toUTF8();
}

bool ChildProgram::waitForEnd (int timeoutMs)
{
    return waitUntil ([this] { return reap (false); }, timeoutMs);
}

void ChildProgram::kill()
{
    // A program not yet reaped keeps its pid, so the signal cannot reach an unrelated process.
    if (pid != 0 && ! reap (false))
    {
        ::kill (pid, SIGKILL);
        reap (true);
    }
}

bool ChildProgram::reap (bool wait)
{
    if (pid == 0)
        return true;
    int raw = 0;
    pid_t result;
    do
        result = ::waitpid (pid, &raw, wait ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);
    // Zero comes back only with WNOHANG, while the program still runs.
    if (result == 0)
        return false;
    status = result == pid && WIFEXITED (raw) ? WEXITSTATUS (raw) : -1;
    pid = 0;
    return true;
}

void ChildProgram::closeOutput()
{
    if (outputFd >= 0)
        ::close (outputFd);
    outputFd = -1;
}
} // namespace ferrin::testing
