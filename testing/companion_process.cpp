/*
 * Runs the companion program through a ChildProgram, with the preferences folder as its first
 * argument.
 */
#include "testing/companion_process.h"

namespace ferrin::testing
{
bool CompanionProcess::start (const juce::File& folder, const juce::StringArray& arguments)
{
    juce::StringArray command { FERRIN_COMPANION_PREFERENCES_PROGRAM, folder.getFullPathName() };
    command.addArray (arguments);
    return process.start (command);
}

int CompanionProcess::finish (int timeoutMs)
{
    // After a timeout the program is left running and its output uncollected; stop() or the
    // destructor ends it.
    if (! process.waitForEnd (timeoutMs))
        return -1;
    collected = process.readAllOutput();
    return process.exitCode();
}

int runCompanion (const juce::File& folder, const juce::StringArray& arguments)
{
    CompanionProcess companion;
    return companion.start (folder, arguments) ? companion.finish() : -1;
}
} // namespace ferrin::testing
