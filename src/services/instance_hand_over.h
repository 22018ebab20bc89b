#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <juce_core/juce_core.h>

#include "base/limits.h"

// What a second launch hands to the running instance: its command line, framed as a 4-byte
// big-endian length followed by that many bytes. The bytes are those of the file name, which need
// not be UTF-8. The receiver takes the text as one file path and nothing else.
namespace HandOver
{
// Longer than any path the file system accepts (PATH_MAX is 4096), short enough to read at once.
inline constexpr size_t maxTextBytes = ferrin::limits::handOverTextBytes;
inline constexpr size_t headerBytes = 4;

std::vector<uint8_t> encode (std::string_view commandLine);

// The text of one complete message; nothing when the length disagrees with the bytes, exceeds the
// cap, or the text holds a NUL (no path can) or bytes that a juce::String cannot hold as they are
// (stringHoldingBytes).
std::optional<juce::String> decode (const uint8_t* data, size_t size);

// The declared text length of a header (the first headerBytes bytes).
uint32_t declaredLength (const uint8_t* header);
} // namespace HandOver

// The one path a launch's arguments name (the shell splits a path with blanks into several
// arguments: they are joined by blanks), made absolute against the launch's working folder, so that
// an instance started in another folder opens the same file. Bytes as they are: a file name need not
// be UTF-8. Empty without arguments; nothing when a relative path meets an unknown working folder.
std::optional<std::string> absolutePathFromArguments (const std::vector<std::string>& arguments, std::string_view workingFolder);

// The launch's working folder, as bytes; empty when it cannot be found (it was removed, say).
std::string workingFolder();

// The command line the running instance receives for a path: the path in double quotes, so that
// unquoting gives back exactly that path (blanks, quotes and control characters included). Empty
// for an empty path.
std::string commandLineForPath (std::string_view path);

// Drops a leading double or single quote and, after it, one quote at the end. The bytes between
// stay as they are, whether UTF-8 or not.
juce::String unquoteCommandLine (const juce::String& commandLine);
