#include "pages/legacy_sysex/syx_file_checks_seam.h"

// Stand-ins until the program's SysEx file checks are built: no file counts as an OS image and none
// names a device type, so every file is sent as it is with the general instructions.
SyxFileChecks programSyxFileChecks()
{
    return { [] (const juce::String&) { return false; }, [] (int, const juce::MemoryBlock&) { return false; } };
}
