#pragma once

#include <juce_core/juce_core.h>

// whyFileNotWritten, whyFileCannotBeWritten and writeContinuing: what a row says of a file that
// cannot be written, and writes that let the file system say it.
#include "base/file_write_failure.h"

// Writes `size` bytes into a new file at `file` (nothing may be there yet) without syncing it to
// the disk: for a file that goes again when the job ends (a flush of juce::FileOutputStream syncs).
// A write cut short goes on until the file system says why it stops. `opened` tells whether the
// file could be made at all; a failure's text is the file system's.
[[nodiscard]] juce::Result writeNewFileUnsynced (const juce::File& file, const void* data, size_t size, bool& opened);
