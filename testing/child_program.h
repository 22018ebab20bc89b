#pragma once

#include <sys/types.h>

#include <juce_core/juce_core.h>

#include "testing/message_pump.h"

namespace ferrin::testing
{
// A program started by a test, its standard output read through a pipe. Stands in for
// juce::ChildProcess wherever the output is read: that one's process record closes its pipe twice
// once the output has been read (through the FILE and again by number), and by then another
// thread of the test may have opened a file under the same number.
class ChildProgram
{
public:
    ChildProgram() = default;
    // A program that still runs is killed: a failed test leaves nothing behind.
    ~ChildProgram();

    // What the pipe carries; the streams it does not carry go to /dev/null.
    enum class Capture
    {
        nothing,
        output,
        outputAndErrors
    };
    bool start (const juce::StringArray& command, Capture capture = Capture::output);

    // Reads the output until the program closes it (usually when it ends).
    juce::String readAllOutput();

    // False when the program still runs after the limit.
    bool waitForEnd (int timeoutMs = hangBoundMs);
    // The exit status of a program that has ended; -1 when it ended by a signal or has not ended.
    int exitCode() const { return status; }

    void kill();

private:
    bool reap (bool wait);
    void closeOutput();

    pid_t pid = 0;
    int outputFd = -1;
    int status = -1;

    JUCE_DECLARE_NON_COPYABLE (ChildProgram)
};
} // namespace ferrin::testing
