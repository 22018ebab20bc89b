#pragma once

#include <string>
#include <vector>

#include <juce_events/juce_events.h>

// The program's arguments exactly as the system passed them: a file name need not be UTF-8.
struct LaunchArguments
{
    std::string program;            // as it was started, e.g. build/src/ferrin
    std::vector<std::string> files; // the rest
};

// What runApplication kept; empty before it ran (in tests).
const LaunchArguments& launchArguments();

// The warnings of EnvironmentFolders::settle, which runApplication ran before the log existed.
const juce::StringArray& environmentWarnings();

// The program's entry: keeps the arguments, then runs JUCE's application start with the program
// name alone. JUCE would turn every argument into a juce::String itself, which for some byte
// sequences that are not UTF-8 writes past the end of the string (it measures the decoded text and
// copies the raw bytes). A launch without a usable home folder ends here, before anything could be
// written to another folder.
int runApplication (int argc, char** argv, juce::JUCEApplicationBase::CreateInstanceFunction createApplication);
