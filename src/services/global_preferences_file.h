#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <juce_data_structures/juce_data_structures.h>

#include "base/limits.h"

// The preferences file on disk: JUCE's XML properties format, read with bounds because another
// program writes it and users edit it, and watched by identity, size and nanosecond times.
namespace GlobalPreferencesFile
{
// Far above any real preferences file; the parser is never handed more.
inline constexpr size_t maxFileBytes = ferrin::limits::preferencesFileBytes;

// Sets every key of a properties document in the set, as JUCE's reload does (it removes none).
// False, and nothing set, when the bytes are no readable properties document, or hold a value that
// JUCE's own reader would crash on (an element after text).
[[nodiscard]] bool mergeInto (const void* data, size_t size, juce::PropertySet& properties);

// Links followed when writing through a symbolic link; a longer chain is a loop.
inline constexpr int maxLinksFollowed = 40;

// The file that a write of `file` replaces: the end of its chain of symbolic links (which need not
// exist yet), or the file itself. A file kept elsewhere and linked here (by a dotfile manager, say)
// must stay a link: a rename over the link's own path would put a plain file in its place.
juce::File writtenFileOf (const juce::File& file);

// Writes every key in JUCE's format, through a temporary file renamed over writtenFileOf (file).
[[nodiscard]] bool write (const juce::StringPairArray& properties, const juce::File& file);

// Removes the temporary files that writes of this file left behind when their writer was killed,
// beside the file and beside the file a link makes it write: only names of the framework's pattern
// ("<stem>_temp<hex><extension>"), and only those older than a minute, which no running write can
// still own.
void removeLeftoverTemporaries (const juce::File& file);

// What tells one version of the file from the next.
struct Stamp
{
    bool exists = false;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modifiedNs = 0, changedNs = 0;

    bool operator== (const Stamp&) const = default;
};

Stamp stampOf (const juce::File& file);

// Reads a file of at most maxFileBytes; nothing when it is absent, not a plain file, too large
// or unreadable.
std::optional<juce::MemoryBlock> readCapped (const juce::File& file);

// The file as last read or written by this process. It keeps that version open: a file that is
// open keeps its inode, so a later file can never show the same identity (writers rename a new
// file over the old one).
class WatchedFile
{
public:
    explicit WatchedFile (juce::File fileToWatch);
    ~WatchedFile();

    const juce::File& getFile() const { return file; }
    bool hasChanged() const { return stampOf (file) != seen; }

    // Reads the current version and remembers it as seen; the contents are empty when it is
    // absent or unreadable.
    std::optional<juce::MemoryBlock> read();

    // Remembers the current version (just written by this process) as seen.
    void markCurrentAsSeen();

private:
    void pin (int fd, const Stamp& stamp);

    juce::File file;
    Stamp seen;
    int pinnedFd = -1;

    JUCE_DECLARE_NON_COPYABLE (WatchedFile)
};
} // namespace GlobalPreferencesFile
