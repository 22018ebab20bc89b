#pragma once

#include <juce_core/juce_core.h>

// What makes bytes an operating-system image of the maker's devices, and for which device. The
// drop targets test files with these before they take them, and the OS-upgrade job tests the
// bytes it is about to send: whatever door a file came through, nothing goes to a device as its
// OS that is not an OS image for that device.

// The name of a legacy SysEx device type (byte 4 of the maker's SysEx header); "Unknown" for any other.
const char* legacyDeviceTypeName (int type);

// The legacy SysEx device type of an OS file for a product type; 255 (which no file carries) for
// product types without one.
int sysexDeviceTypeForProductType (int productType);

// True when the data starts with the maker's manufacturer id at bytes 1 to 3 and the OS-image mark
// 0x7F at byte 6. Logs its verdict.
bool isOsSyxHeader (const juce::MemoryBlock& firstBytes);

// True when the data starts with the maker's manufacturer id at bytes 1 to 3 and its device type
// (byte 4, signed; -1 when missing) is the expected one. Logs its verdict.
bool syxMatchesDeviceType (int expectedType, const juce::MemoryBlock& data);

// Why the image (its first 7 bytes suffice) must not go to a device of `productType` as its OS;
// empty when it may.
juce::String osImageRefusal (const juce::MemoryBlock& image, int productType);

// The index of the one OS image (".syx" entry) of an archive's entry names; -1 with the reason when
// it holds none or more than one (which of them is meant cannot be known).
int osImageEntryIndex (const juce::StringArray& entryNames, juce::String& refusal);
