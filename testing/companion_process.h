#pragma once

#include <juce_core/juce_core.h>

#include "testing/child_program.h"
#include "testing/message_pump.h"

namespace ferrin::testing
{
// The program that plays the companion product on a preferences folder (testing/programs/).
class CompanionProcess
{
public:
    bool start (const juce::File& folder, const juce::StringArray& arguments);

    // Waits for the program to end (generously); its exit code, or -1 when it did not end.
    int finish (int timeoutMs = hangBoundMs);
    juce::String output() const { return collected; }

    // Ends a program that still runs (a benchmark's load).
    void stop() { process.kill(); }

private:
    ChildProgram process;
    juce::String collected;
};

// Runs the program to its end; its exit code.
int runCompanion (const juce::File& folder, const juce::StringArray& arguments);
} // namespace ferrin::testing
