#pragma once

#include <optional>

#include <juce_core/juce_core.h>

// Checks of a SysEx file (".syx") before it goes to a device. They run on the message thread while a
// drag hovers, so they read only the few leading bytes they test and refuse at once anything that is
// not a regular file (a FIFO would block the open, a device file the read). Verdicts are logged.

// The name of a legacy SysEx device type (byte 4 of the maker's SysEx header); "Unknown" for any other.
const char* legacyDeviceTypeName (int type);

// True when the file starts with the maker's manufacturer id at bytes 1 to 3 and the OS-image mark
// 0x7F at byte 6.
bool isOsSyxFile (const juce::String& path);

// True when the data starts with the maker's manufacturer id at bytes 1 to 3 and its device type
// (byte 4, signed; -1 when missing) is the expected one.
bool syxMatchesDeviceType (int expectedType, const juce::MemoryBlock& data);

// syxMatchesDeviceType on the file's first bytes.
bool checkSyxFileForDeviceType (int expectedType, juce::String path);

// The leading bytes that the checks above test (fewer when the file is shorter); nothing when the
// path names no regular file or cannot be read.
std::optional<juce::MemoryBlock> readSyxFileHead (const juce::String& path);

// True when the file is a zip archive of exactly two entries, the first or the second named "*.syx"
// (case-sensitive). Only the archive's directory is read.
bool zipHoldsOsSyx (const juce::String& path);

// The same verdicts on bytes in memory (the fuzzer's way in).
bool isOsSyxHeader (const juce::MemoryBlock& firstBytes);
bool zipBytesHoldOsSyx (juce::MemoryBlock archive);
