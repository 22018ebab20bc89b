#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

#include "jobs/backup_container.h"
#include "jobs/safe_zip.h"
#include "jobs/temp_file.h"

class ZipArchiveWriter;

// Entries of a backup archive after its manifest: stored name (empty: the file's own name) and
// the temporary file that holds the content.
using ArchiveEntries = std::vector<std::pair<juce::String, std::unique_ptr<TempFile>>>;

// Writes "manifest.json" and then the entries, each deflated at level 5 (on several threads,
// zip_archive_writer.h), as a zip at the UTF-8 path. The archive is written under a temporary name
// beside it and renamed over the path only when complete; on failure nothing is left. Archives
// that the zip format without zip64 cannot describe (65,535 entries or more, an entry or the
// archive of 4 GiB or more) are refused. A failure's text names the file and the cause.
[[nodiscard]] juce::Result writeManifestArchive (const std::string& archivePath, const norvane::cloud::model::Container& container,
                                                 const ArchiveEntries& entries, double* progress);

// A backup archive's entries as they come, gathered while the job reads them from the device. Each
// entry is deflated from the moment it is added, on one thread, while the job reads the next: the
// job's other threads and the transfer's keep the rest of the cores (on two cores, deflating on
// every thread beside the transfer slowed it more than it saved). write() puts the manifest in
// front and deflates what is left on every thread, as writeManifestArchive does.
class ManifestArchiveInProgress
{
public:
    ManifestArchiveInProgress();
    ~ManifestArchiveInProgress();

    void add (const juce::String& storedName, std::unique_ptr<TempFile> file);
    // An entry whose content is also at hand in memory (the same as the file's): it is deflated
    // from there.
    void add (const juce::String& storedName, std::unique_ptr<TempFile> file, std::vector<uint8_t> content);
    const ArchiveEntries& getEntries() const { return entries; }

    // Once it returns, whatever the outcome, the entries' files are gone and nothing more can be
    // added.
    [[nodiscard]] juce::Result write (const std::string& archivePath, const norvane::cloud::model::Container& container, double* progress);

private:
    ArchiveEntries entries;
    // Declared after the entries: it goes first, so that no piece is deflated from a file that has gone.
    std::unique_ptr<ZipArchiveWriter> zip;
};

// The parsed "manifest.json" (exact, case-sensitive name) of an opened archive; a void var when
// there is none, it is damaged or it is not JSON.
juce::var readManifest (norvane::juce_tools::SafeZipArchive& archive);

// The whole content of one entry, checked against its declared size and CRC-32 and capped; nothing
// when it cannot be read (the reason is logged), so that the caller fails with its own message.
std::optional<std::vector<uint8_t>> readZipEntryBytes (norvane::juce_tools::SafeZipArchive& archive, const juce::ZipFile::ZipEntry& entry);
std::optional<std::vector<uint8_t>> readZipEntryBytes (norvane::juce_tools::SafeZipArchive& archive, int index, size_t sizeHint);
