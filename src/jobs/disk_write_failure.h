#pragma once

#include <juce_core/juce_core.h>

// Why a file could not be written on the computer, for a row: the file, then the cause that a user
// can act on (the folder missing or read-only), else what the file system said (a full disk).
// `status` is the failed stream's or call's result.
juce::String whyFileNotWritten (const juce::File& file, const juce::Result& status);

// Writes all `size` bytes. A write cut short (the disk filling up) is continued, so that the file
// system says why it stops (a FileOutputStream's status then holds the reason); false once a write
// makes no progress.
[[nodiscard]] bool writeContinuing (juce::OutputStream& out, const void* data, size_t size);

// Writes `size` bytes into a new file at `file` (nothing may be there yet) without syncing it to
// the disk: for a file that goes again when the job ends (a flush of juce::FileOutputStream syncs).
// A write cut short goes on until the file system says why it stops. `opened` tells whether the
// file could be made at all; a failure's text is the file system's.
[[nodiscard]] juce::Result writeNewFileUnsynced (const juce::File& file, const void* data, size_t size, bool& opened);
