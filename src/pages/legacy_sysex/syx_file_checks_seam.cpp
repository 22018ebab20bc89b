/*
 * Binds the two checks of the page's seam to the program's real functions through captureless
 * lambdas.
 */
#include "pages/legacy_sysex/syx_file_checks_seam.h"

#include "pages/sysex_file_checks.h"

SyxFileChecks programSyxFileChecks()
{
    return { [] (const juce::String& path) { return isOsSyxFile (path); },
             [] (int expectedType, const juce::MemoryBlock& data) { return syxMatchesDeviceType (expectedType, data); } };
}
