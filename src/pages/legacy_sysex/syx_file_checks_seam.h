#pragma once

#include <functional>

#include <juce_core/juce_core.h>

// The SysEx file checks the legacy page asks: whether a file is an OS image, and whether a file's
// bytes are meant for a device type. Handed in, so that tests choose the verdicts.
struct SyxFileChecks
{
    std::function<bool (const juce::String& path)> isOsSyxFile;
    std::function<bool (int expectedType, const juce::MemoryBlock& data)> syxMatchesDeviceType;
};

// The program's own checks.
SyxFileChecks programSyxFileChecks();
