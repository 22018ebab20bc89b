#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <juce_core/juce_core.h>

// Computer files that jobs read as their input. A FIFO or a device file blocks the open or the read
// for as long as nobody writes to it, and the job's cancel and the application's shutdown wait for
// the job; a huge or sparse file fills memory. A job therefore refuses anything that is not a
// regular file, and any file larger than it can take, before it opens the path.

// Why the file may not be read as a job's input, or the empty text for a regular file of at most
// `cap` bytes. Looks only at the file's metadata (a symbolic link counts as what it leads to).
juce::String whyInputFileIsRefused (const juce::File& file, int64_t cap = std::numeric_limits<int64_t>::max());

// The same, and also why the file cannot be opened for reading (such as "Permission denied"): the
// file is opened without blocking and closed again.
juce::String whyInputFileCannotBeRead (const juce::File& file, int64_t cap = std::numeric_limits<int64_t>::max());

// Whether nothing at all is at the file's path, not even a link: the file was deleted or moved.
bool isInputFileGone (const juce::File& file);

// Reads a regular file of at most `cap` bytes whole into `out`. The file is opened without blocking
// and checked again once open (the path may have been replaced meanwhile); it is read in steps,
// and `shouldStop` is asked between them. On failure `out` is empty and the result says why.
[[nodiscard]] juce::Result readInputFile (const juce::File& file, int64_t cap, std::vector<uint8_t>& out, const std::function<bool()>& shouldStop = {});
