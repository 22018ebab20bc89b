#pragma once

#include <juce_core/juce_core.h>

// What a user is told when a file of the computer cannot be written: the file, then the cause in
// words a user can act on (a full disk, a name the drive refuses, a name too long, a read-only
// folder or drive), with what the file system said.

// Why a file could not be written, after the attempt: the folder missing or read-only, else the
// file system's cause. `status` is the failed stream's or call's result.
juce::String whyFileNotWritten (const juce::File& file, const juce::Result& status);

// Why a file of `bytes` bytes cannot be written at `file`, as far as can be told before anything is
// written: a name or path longer than the file system takes, a folder that is read-only (the nearest
// one that exists, when the file's own is still to be made), less free space than `bytes` (0 or less
// asks none). Empty when nothing is seen in the way.
juce::String whyFileCannotBeWritten (const juce::File& file, juce::int64 bytes);

// Writes all `size` bytes. A write cut short (the disk filling up) is continued, so that the file
// system says why it stops (a FileOutputStream's status then holds the reason); false once a write
// makes no progress.
[[nodiscard]] bool writeContinuing (juce::OutputStream& out, const void* data, size_t size);
