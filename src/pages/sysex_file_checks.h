#pragma once

#include <optional>

#include <juce_core/juce_core.h>

#include "jobs/os_image_checks.h"

// Checks of a SysEx file (".syx") before it goes to a device. They run on the message thread while a
// drag hovers, so they read only the few leading bytes they test and refuse at once anything that is
// not a regular file (a FIFO would block the open, a device file the read). Verdicts are logged.

// True when the file starts with the maker's manufacturer id at bytes 1 to 3 and the OS-image mark
// 0x7F at byte 6.
bool isOsSyxFile (const juce::String& path);

// syxMatchesDeviceType on the file's first bytes.
bool checkSyxFileForDeviceType (int expectedType, juce::String path);

// The leading bytes that the checks above test (fewer when the file is shorter); nothing when the
// path names no regular file or cannot be read.
std::optional<juce::MemoryBlock> readSyxFileHead (const juce::String& path);

// True when the file is a zip archive of exactly two entries, the first or the second a ".syx" file
// (ferrin::file_kinds::isSysexFile). Only the archive's directory is read.
bool zipHoldsOsSyx (const juce::String& path);

// The same verdict on bytes in memory (the fuzzer's way in).
bool zipBytesHoldOsSyx (juce::MemoryBlock archive);
