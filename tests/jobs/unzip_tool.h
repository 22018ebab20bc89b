#pragma once

#include <juce_core/juce_core.h>

#include "testing/child_program.h"

// Runs the unzip tool (an independent reader, which checks every entry's CRC-32) on an archive;
// its standard output.
inline juce::String runUnzip (const juce::StringArray& arguments)
{
    ferrin::testing::ChildProgram process;
    juce::StringArray command { "unzip" };
    command.addArray (arguments);
    if (! process.start (command))
        return "(unzip did not start)";
    auto output = process.readAllOutput();
    process.waitForEnd();
    return output;
}
