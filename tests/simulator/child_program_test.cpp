/*
 * Runs short commands through ChildProgram and checks the captured output and the exit status, and
 * that one object can be started again after a failed start, a running program or an ended one.
 */
#include <gtest/gtest.h>

#include "testing/child_program.h"

namespace
{
using ferrin::testing::ChildProgram;

TEST (ChildProgram, CarriesTheChosenStreamsAndTheExitStatus)
{
    const juce::StringArray command { "sh", "-c", "echo out; echo err >&2; exit 3" };
    // The command writes one word to each stream, so a lone out shows that errors stay uncaptured;
    // status 3 is reported even when nothing is captured.
    const std::pair<ChildProgram::Capture, const char*> cases[] = {
        { ChildProgram::Capture::nothing, "" },
        { ChildProgram::Capture::output, "out\n" },
    };
    for (const auto& [capture, expected] : cases)
    {
        ChildProgram program;
        ASSERT_TRUE (program.start (command, capture));
        EXPECT_EQ (program.readAllOutput(), expected);
        ASSERT_TRUE (program.waitForEnd());
        EXPECT_EQ (program.exitCode(), 3);
    }

    ChildProgram both;
    ASSERT_TRUE (both.start (command, ChildProgram::Capture::outputAndErrors));
    const auto output = both.readAllOutput();
    EXPECT_TRUE (output.contains ("out\n") && output.contains ("err\n")) << output;
}

TEST (ChildProgram, StartsAgainAndEndsWhatStillRuns)
{
    ChildProgram program;
    EXPECT_FALSE (program.start ({ "ferrin-no-such-program" }));

    ASSERT_TRUE (program.start ({ "sleep", "600" }));
    EXPECT_FALSE (program.waitForEnd (0));
    // -1 means there is no exit status: the program still runs here, and at the end of the test it
    // was killed.
    EXPECT_EQ (program.exitCode(), -1);

    // A new start ends the running one first; its output is read as before.
    ASSERT_TRUE (program.start ({ "echo", "again" }));
    EXPECT_EQ (program.readAllOutput(), "again\n");
    ASSERT_TRUE (program.waitForEnd());
    EXPECT_EQ (program.exitCode(), 0);

    ASSERT_TRUE (program.start ({ "sleep", "600" }));
    program.kill();
    EXPECT_TRUE (program.waitForEnd (0));
    EXPECT_EQ (program.exitCode(), -1);
}
} // namespace
