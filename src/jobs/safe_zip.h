#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "base/limits.h"

// Reading zip archives from outside (backups, sound packages, dropped packages, OS images)
// without trusting what they declare. Every reader of a zip in the jobs goes through here.
namespace norvane::juce_tools
{
// A manifest is a few kilobytes; the largest legitimate entry is a 64 MiB sample or an OS image
// of tens of megabytes; a device's whole storage fits in a few gigabytes; a project or package
// has at most a few thousand files.
inline constexpr int64_t maxZipManifestBytes = ferrin::limits::zipManifestBytes;
inline constexpr int64_t maxZipEntryBytes = ferrin::limits::zipEntryBytes;
inline constexpr int64_t maxZipArchiveBytes = ferrin::limits::zipArchiveBytes;
inline constexpr int maxZipEntries = ferrin::limits::zipEntries;
// The central directory of maxZipEntries entries with long names stays far below this.
inline constexpr int64_t maxZipDirectoryBytes = ferrin::limits::zipDirectoryBytes;
// Memory is reserved in steps of this size as inflated bytes arrive, never for a declared size.
inline constexpr size_t zipReadStep = size_t (1) << 20;

// An archive opened for reading and checked as a whole: no more than maxZipEntries entries, no
// two entries of one name, no symbolic link, no two entries sharing compressed data, and no more
// than maxZipArchiveBytes declared in all. A refused archive keeps its reason and has no entries.
// A path that is not a regular file (a FIFO would block the open) is refused before it is opened.
class SafeZipArchive
{
public:
    explicit SafeZipArchive (const juce::File& archive);
    explicit SafeZipArchive (juce::MemoryBlock archiveBytes);
    ~SafeZipArchive();

    [[nodiscard]] const juce::Result& getStatus() const { return status; }
    bool isOk() const { return status.wasOk(); }
    // The file ends as a zip archive does (with or without entries); false for any other file.
    bool isZipArchive() const { return zipArchive; }

    juce::ZipFile& getZipFile() { return *zip; }
    int getNumEntries() const { return zip->getNumEntries(); }

    // Reads the whole content of entry `index` into `out`. Fails, with `out` empty and a reason that
    // names the entry, when the entry cannot be opened, declares more than `cap` bytes, or is not
    // what the archive declares (its size or its CRC-32 differ); nothing is reserved beyond what
    // has arrived plus one step (`reserveHint` is taken only up to that step).
    [[nodiscard]] juce::Result readEntry (int index, std::vector<uint8_t>& out, int64_t cap = maxZipEntryBytes, size_t reserveHint = zipReadStep);

    // A stream over the content of entry `index`, inflated as it is read, for a reader that looks
    // at a part (an audio file's header) before it reads on: what the entry declares is all it
    // gives, and a seek costs nothing until the next read (one back inflates again from the start).
    // Fails, naming the entry, as readEntry does before it reads. The content is not checked
    // against the entry's CRC-32 here: checkEntry does that.
    [[nodiscard]] juce::Result openEntryStream (int index, std::unique_ptr<juce::InputStream>& out, int64_t cap = maxZipEntryBytes);

    // Reads entry `index` through and fails as readEntry does, keeping none of it.
    [[nodiscard]] juce::Result checkEntry (int index, int64_t cap = maxZipEntryBytes);

    // Writes every entry into `folder` (made when missing). Entries are taken only when their
    // name, with "\" read as "/", is relative, has no "." or ".." part and does not start with
    // "~"; otherwise nothing is written and the error names each refused entry. Files are
    // written under a temporary name and renamed when complete and checked, never over an
    // existing path, never through a symbolic link, and no link is made.
    [[nodiscard]] juce::Result extractTo (const juce::File& folder);

private:
    static std::unique_ptr<juce::ZipFile> emptyZip();
    // Fails, naming the method, for an entry stored with a compression method that cannot be read.
    [[nodiscard]] juce::Result checkMethod (int index) const;
    // The archive's own failure, or the entry's that cannot be read by index or method.
    [[nodiscard]] juce::Result checkReadable (int index) const;
    void open (juce::InputStream& raw, const std::function<std::unique_ptr<juce::ZipFile>()>& openZip);

    juce::MemoryBlock bytes;
    std::unique_ptr<juce::ZipFile> zip;
    // The CRC-32 and the compression method each entry declares, by entry index.
    std::vector<uint32_t> crcs;
    std::vector<uint16_t> methods;
    juce::Result status = juce::Result::ok();
    bool zipArchive = false;

    JUCE_DECLARE_NON_COPYABLE (SafeZipArchive)
};

// The reason an entry name may not be extracted, or the empty text when it may.
juce::String refusedEntryNameReason (const juce::String& entryName);
} // namespace norvane::juce_tools
