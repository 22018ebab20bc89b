/*
 * Packs a manifest and a set of temporary files into one zip archive, and reads the manifest or
 * single entries back out. Writing has two ways in: writeManifestArchive takes a finished list,
 * while ManifestArchiveInProgress gathers entries as they arrive and is finished by one call to
 * write(). Both check the entries against the zip limits and then share writeArchiveFile, which
 * builds a partial file and moves it over the target. Reading goes through readEntry, which caps
 * the size and turns a failure into a logged empty result.
 */
#include "jobs/manifest_archive.h"

#include "base/log.h"
#include "base/utf8_text.h"
#include "device_api/partial_file_beside.h"
#include "jobs/disk_write_failure.h"
#include "jobs/safe_zip.h"
#include "jobs/zip_archive_writer.h"
#include "services/bounded_json.h"

namespace
{
constexpr int compressionLevel = 5;
// The writer stores counts in 16 bits and sizes and offsets in 32, with no zip64 form; the
// all-ones values mean zip64 to readers.
constexpr size_t maxArchiveItems = 0xFFFF - 1;
constexpr int64_t maxZip32Size = ZipArchiveWriter::maxArchiveBytes;

// An entry with no content still gives a value, an empty vector; nullopt means the read failed.
// Callers must test the optional, not the size.
std::optional<std::vector<uint8_t>> readEntry (norvane::juce_tools::SafeZipArchive& archive, int index, int64_t cap, size_t sizeHint)
{
    std::vector<uint8_t> bytes;
    if (const auto result = archive.readEntry (index, bytes, cap, sizeHint); result.failed())
    {
        ferrin::log::error ("{}", result.getErrorMessage());
        return std::nullopt;
    }
    return bytes;
}

// Entry count and sizes that the zip format without zip64 can describe.
[[nodiscard]] juce::Result archiveCanHold (const ArchiveEntries& entries)
{
    // The added one is the manifest, which is not in the list: 65,533 entries make 65,534 items
    // and pass, 65,534 make 65,535 and are refused.
    if (entries.size() + 1 > maxArchiveItems)
    {
        ferrin::log::error ("A zip archive cannot hold {} entries", entries.size() + 1);
        return juce::Result::fail ("An archive cannot hold " + juce::String (entries.size() + 1) + " files");
    }
    for (const auto& [name, tempFile] : entries)
    {
        // This measures the file before compression, so a file over the limit is refused even if
        // it would deflate to far less.
        if (tempFile->getFile().getSize() > maxZip32Size)
        {
            ferrin::log::error ("{} is too large for a zip archive", tempFile->getFile().getFullPathName());
            return juce::Result::fail (tempFile->getFile().getFullPathName().quoted() + " is too large for an archive, which holds less than 4 GB");
        }
    }
    return juce::Result::ok();
}

// The manifest in front of the entries the writer holds, written beside the path and moved over it
// when complete.
[[nodiscard]] juce::Result writeArchiveFile (const std::string& archivePath, const norvane::cloud::model::Container& container, ZipArchiveWriter& zip,
                                             double* progress)
{
    const auto json = norvane::cloud::model::containerToJson (container);
    // The manifest is handed over last because its container arrives only with the call to write,
    // when entries may already be deflating.
    zip.addData (std::vector<uint8_t> (json.begin(), json.end()), "manifest.json", juce::Time::getCurrentTime(), true);

    const juce::File target (juce::String::fromUTF8 (archivePath.data(), static_cast<int> (archivePath.size())));
    const auto partial = norvane::midi_rpc::partialFileBeside (target);
    auto written = juce::Result::ok();
    int64_t size = 0;
    {
        // The enclosing block closes the stream before the move below, since Windows does not
        // rename a file that is still open for writing.
        juce::FileOutputStream out (partial.getFile(), 32768);
        if (out.failedToOpen())
        {
            ferrin::log::error ("Could not open {} for writing: {}", partial.getFile().getFullPathName(),
                                out.getStatus().getErrorMessage());
            // The partial file's hidden name means nothing to a user; its folder and the cause do.
            return juce::Result::fail (whyFileNotWritten (target, out.getStatus()));
        }
        written = zip.writeTo (out);
        // Up to 32 KB may still sit in the stream's buffer, so a full disk may show in the status
        // only after this flush.
        out.flush();
        // A failed write is the stream's to tell (a full disk), not the writer's.
        if (out.getStatus().failed())
            written = juce::Result::fail (whyFileNotWritten (target, out.getStatus()));
        size = out.getPosition();
    }
    if (written.failed())
    {
        ferrin::log::error ("Could not write the archive {}: {}", target.getFullPathName(), written.getErrorMessage());
        return written;
    }
    // Entries that each pass archiveCanHold can still add up to too much: three incompressible
    // files of 2 GB make 6 GB. The total is known only after deflating, and the target is still
    // untouched here.
    if (size > maxZip32Size)
    {
        ferrin::log::error ("The archive {} would be {} bytes, too large for a zip archive", target.getFullPathName(), size);
        return juce::Result::fail ("The archive would be " + juce::File::descriptionOfSizeInBytes (size) + ", more than the 4 GB an archive can hold");
    }
    if (! partial.overwriteTargetFileWithTemporary())
    {
        ferrin::log::error ("Could not move the archive into place at {}", target.getFullPathName());
        return juce::Result::fail (whyFileNotWritten (target, juce::Result::fail ("it could not be moved into place")));
    }
    if (progress != nullptr)
        *progress = 1.0;
    return juce::Result::ok();
}
// Every entry is handed to the writer before it writes, so that all are deflated at once.
[[nodiscard]] juce::Result deflateAndWrite (const std::string& archivePath, const norvane::cloud::model::Container& container, const ArchiveEntries& entries,
                                            double* progress)
{
    // Checked before the writer exists, so a refused list costs no deflating.
    if (auto refused = archiveCanHold (entries); refused.failed())
        return refused;
    ZipArchiveWriter zip (compressionLevel);
    for (const auto& [name, tempFile] : entries)
        zip.addFile (tempFile->getFile(), name);
    return writeArchiveFile (archivePath, container, zip, progress);
}
} // namespace

// The entries stay the caller's: their temporary files must exist until this returns and are not
// removed here, unlike in ManifestArchiveInProgress::write.
juce::Result writeManifestArchive (const std::string& archivePath, const norvane::cloud::model::Container& container,
                                   const ArchiveEntries& entries, double* progress)
{
    return deflateAndWrite (archivePath, container, entries, progress);
}

ManifestArchiveInProgress::ManifestArchiveInProgress() : zip (std::make_unique<ZipArchiveWriter> (compressionLevel, 1)) {}

ManifestArchiveInProgress::~ManifestArchiveInProgress() = default;

void ManifestArchiveInProgress::add (const juce::String& storedName, std::unique_ptr<TempFile> file)
{
    // The writer takes the path before the next line moves the pointer away, and the list then
    // keeps the file alive while it is deflated. Neither overload may be called after write(),
    // which leaves zip null.
    zip->addFile (file->getFile(), storedName);
    entries.emplace_back (storedName, std::move (file));
}

void ManifestArchiveInProgress::add (const juce::String& storedName, std::unique_ptr<TempFile> file, std::vector<uint8_t> content)
{
    // Data in memory brings no file name or time of its own, so both are taken from the file. The
    // list still stores the name as given, and archiveCanHold later measures the file, not this
    // content.
    zip->addData (std::move (content), storedName.isEmpty() ? file->getFile().getFileName() : storedName, file->getFile().getLastModificationTime());
    entries.emplace_back (storedName, std::move (file));
}

juce::Result ManifestArchiveInProgress::write (const std::string& archivePath, const norvane::cloud::model::Container& container, double* progress)
{
    // A refusal does not return early, because the cleanup below must run on failure too.
    auto written = archiveCanHold (entries);
    if (written.wasOk())
        written = writeArchiveFile (archivePath, container, *zip, progress);
    // The entries' files go before the job can report: a payload kept beside the archive would
    // still be in the user's folder when the row says Done. The writer first, as it reads them.
    zip.reset();
    entries.clear();
    return written;
}

juce::var readManifest (norvane::juce_tools::SafeZipArchive& archive)
{
    const auto index = archive.getZipFile().getIndexOfFileName ("manifest.json", false);
    if (index < 0)
        return {};
    // The size hint is a fixed step, not the size the entry declares, and the manifest has its own
    // cap.
    const auto bytes = readEntry (archive, index, norvane::juce_tools::maxZipManifestBytes, norvane::juce_tools::zipReadStep);
    if (! bytes)
        return {};
    const auto* text = reinterpret_cast<const char*> (bytes->data());
    // Checked first because juce::String::fromUTF8 expects valid UTF-8 and does not report bad
    // bytes.
    if (! isWellFormedUtf8 (bytes->data(), bytes->size()))
    {
        ferrin::log::error ("The manifest is not UTF-8 text");
        return {};
    }
    return norvane::juce_tools::parseJsonBounded (juce::String::fromUTF8 (text, static_cast<int> (bytes->size())));
}

std::optional<std::vector<uint8_t>> readZipEntryBytes (norvane::juce_tools::SafeZipArchive& archive, const juce::ZipFile::ZipEntry& entry)
{
    auto& zip = archive.getZipFile();
    // Entries are matched by address, so the caller must pass a reference obtained from this
    // archive; a copy with equal fields is not found. A negative declared size becomes a hint of
    // 0, as casting -1 to size_t would give an enormous number.
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (zip.getEntry (i) == &entry)
            return readEntry (archive, i, norvane::juce_tools::maxZipEntryBytes, static_cast<size_t> (std::max<juce::int64> (0, entry.uncompressedSize)));
    ferrin::log::error ("The entry {} is not one of this archive", entry.filename);
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> readZipEntryBytes (norvane::juce_tools::SafeZipArchive& archive, int index, size_t sizeHint)
{
    return readEntry (archive, index, norvane::juce_tools::maxZipEntryBytes, sizeHint);
}
