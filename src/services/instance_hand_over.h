#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <juce_core/juce_core.h>

// What a second launch hands to the running instance: its command line, framed as a 4-byte
// big-endian length followed by that many bytes of UTF-8. The receiver takes the text as one file
// path and nothing else.
namespace HandOver
{
// Longer than any path the file system accepts (PATH_MAX is 4096), short enough to read at once.
inline constexpr size_t maxTextBytes = 16384;
inline constexpr size_t headerBytes = 4;

std::vector<uint8_t> encode (const juce::String& commandLine);

// The text of one complete message; nothing when the length disagrees with the bytes, exceeds the
// cap, or the text is not valid UTF-8 or holds a NUL (no path can).
std::optional<juce::String> decode (const uint8_t* data, size_t size);

// The declared text length of a header (the first headerBytes bytes).
uint32_t declaredLength (const uint8_t* header);
} // namespace HandOver

// The command line of this launch as the running instance should receive it: the arguments joined
// by blanks and put in double quotes, so that unquoting gives back exactly the one path they name
// (blanks, quotes and control characters included). Empty without arguments.
juce::String commandLineFromArguments (const juce::StringArray& arguments);

// Drops a leading double or single quote and, after it, one quote at the end.
juce::String unquoteCommandLine (const juce::String& commandLine);
