#pragma once

#include <juce_core/juce_core.h>

#include "base/limits.h"

// File lists on the system clipboard, so that files copied in the computer browser can be pasted
// into a device folder or another computer folder, and files copied in a file manager into either.
// On X11 the list travels as text/uri-list (percent-encoded file:// URIs, one per line), with the
// plain paths as the text fallback. Message thread; nothing is kept between calls.

// Each path's UTF-8 bytes followed by one NUL byte, in order; an empty array gives an empty block.
juce::MemoryBlock toNulSeparatedFileList (const juce::StringArray& paths);

// Takes the clipboard and offers the paths as a file list (an empty list offers an empty one).
// False when the clipboard cannot be taken; then nothing is copied.
[[nodiscard]] bool copyFilesToClipboard (const juce::StringArray& paths);

// The full paths of the file list on the clipboard, in order; empty when there is none or the
// clipboard cannot be read.
juce::StringArray getFilesFromClipboard();

// The text/uri-list form of full paths: "file://" and the percent-encoded UTF-8 path, CRLF after each.
juce::String makeFileUriList (const juce::StringArray& paths);

// Reads a file list that another program offered, as text/uri-list or as plain text (one path or
// file:// URI per line). Only local file:// URIs (empty or "localhost" host) with strict
// percent-encoding, and plain absolute paths in the text form, are taken; a path with an empty, "."
// or ".." part, a NUL or bytes that are not UTF-8 is left out, as are comment lines.
juce::StringArray readClipboardFileList (const char* data, size_t size, bool isUriList);

// The most bytes read from another program's clipboard offer; a larger offer is not read at all.
inline constexpr size_t maxClipboardFileListBytes = ferrin::limits::clipboardFileListBytes;
