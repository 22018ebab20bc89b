/*
 * Opens a zip archive in two passes: it parses the central directory itself and checks the records
 * as a whole, and only then has juce::ZipFile open the same content. The two must agree on the
 * count and names of the entries, because the CRC-32 and method of an entry are looked up by its
 * index in the ZipFile. Whole reads, checks and extraction all pass through inflateEntry, which
 * compares the size and CRC-32 as the blocks arrive. A stream from openEntryStream skips that
 * comparison. Extraction walks folder descriptors from the target folder and renames each finished
 * file into place.
 */
#include "jobs/safe_zip.h"
#include "base/utf8_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device_link/crc32.h"
#include "jobs/job_input_file.h"

namespace norvane::juce_tools
{
namespace
{
constexpr uint32_t endOfDirectorySignature = 0x06054b50;
constexpr uint32_t directoryEntrySignature = 0x02014b50;
constexpr uint32_t localHeaderSignature = 0x04034b50;
constexpr int64_t endOfDirectorySearchSpan = 1048576;
constexpr int readChunk = 65536;

// Each byte goes through uint8_t first, since a plain char may be signed and 0x80 would then
// spread its sign over the upper bits. The bytes 50 4b give 0x4b50.
uint16_t le16 (const char* p)
{
    return static_cast<uint16_t> (static_cast<uint8_t> (p[0]) | (static_cast<uint8_t> (p[1]) << 8));
}

uint32_t le32 (const char* p)
{
    return static_cast<uint32_t> (le16 (p)) | (static_cast<uint32_t> (le16 (p + 2)) << 16);
}

uint64_t le64 (const char* p)
{
    return static_cast<uint64_t> (le32 (p)) | (static_cast<uint64_t> (le32 (p + 4)) << 32);
}

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}

// One record of the central directory, found exactly as juce::ZipFile finds it, so that each
// record lines up with the ZipFile's entry of the same index.
struct DirectoryRecord
{
    // readDirectory fills these fields by position, so their order must stay the same as in the
    // braces there.
    juce::String name;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    // Where the entry's local header starts, counted from the start of the archive.
    uint32_t localOffset = 0;
    uint32_t externalAttributes = 0;
    uint16_t method = 0;
};

// The entry count a ZIP64 archive keeps in its own end record, which the locator just before the
// classic end record (at `endRecord`) points to; nothing when the archive has no such record. The
// classic record of such an archive holds 65535 in place of the count.
std::optional<uint64_t> zip64EntryCount (juce::InputStream& in, int64_t endRecord)
{
    constexpr uint32_t locatorSignature = 0x07064b50;
    constexpr uint32_t zip64EndSignature = 0x06064b50;
    // The locator is 20 bytes long and directly precedes the classic end record. Its bytes 8 to 15
    // hold the position of the ZIP64 end record.
    char locator[20];
    if (endRecord < 20 || ! in.setPosition (endRecord - 20) || in.read (locator, 20) != 20 || le32 (locator) != locatorSignature)
        return std::nullopt;
    const auto recordAt = le64 (locator + 8);
    char record[56];
    // Comparing as unsigned before the cast also turns away positions above the signed range, so
    // the cast cannot give a negative position.
    if (recordAt > static_cast<uint64_t> (endRecord) || ! in.setPosition (static_cast<int64_t> (recordAt)) || in.read (record, 56) != 56
        || le32 (record) != zip64EndSignature)
        return std::nullopt;
    return le64 (record + 32);
}

// Returns where the central directory starts, or 0 when no end record is found. `found`,
// `endRecord` and `numEntries` are written only on a match, so the caller must set them
// beforehand.
int64_t findCentralDirectory (juce::InputStream& in, int& numEntries, bool& found, int64_t& endRecord)
{
    // The searched span is read once: stepping back 22 bytes at a time through a buffered stream
    // would fetch a whole buffer for every step, hundreds of megabytes for a large file that is no
    // archive.
    const auto length = in.getTotalLength();
    const auto lowestPos = std::max<int64_t> (0, length - endOfDirectorySearchSpan);
    // The last step of the search can begin just above `lowestPos` and go back 22 bytes more, so
    // the tail starts that much earlier. For a file of 2,000,000 bytes, `lowestPos` is 951,424 and
    // the tail starts at 951,402.
    const auto tailStart = std::max<int64_t> (0, lowestPos - 22);
    juce::MemoryBlock tail;
    if (length <= 0 || ! in.setPosition (tailStart)
        || in.readIntoMemoryBlock (tail, static_cast<ssize_t> (length - tailStart)) != static_cast<size_t> (length - tailStart))
        return 0;

    // Copies what the file holds of [position, position + 22), as a stream read would.
    const auto readTail = [&tail, tailStart, length] (int64_t position, char* out) {
        const auto count = std::clamp<int64_t> (length - position, 0, 22);
        std::memcpy (out, static_cast<const char*> (tail.getData()) + (position - tailStart), static_cast<size_t> (count));
        return count;
    };

    auto pos = length;
    // Holds a window of 22 bytes, the size of an end record without its comment, and 4 bytes
    // carried over from the window after it.
    char buffer[32] = {};

    while (pos > lowestPos)
    {
        pos = std::max<int64_t> (0, pos - 22);
        // The first bytes of the previous window follow the new one in the file. Keeping them
        // behind it finds a signature that crosses the border: one starting at i = 20 has two
        // bytes in this window and two in the carried ones.
        std::memcpy (buffer + 22, buffer, 4);
        // Only a file shorter than an end record leaves the window short here.
        if (readTail (pos, buffer) != 22)
            return 0;

        for (int i = 0; i < 22; ++i)
        {
            if (le32 (buffer + i) != endOfDirectorySignature)
                continue;
            // Reads again from the signature on, so that the fields lie at their fixed offsets:
            // the entry count at 10 and the directory's position at 16.
            readTail (pos + i, buffer);
            found = true;
            endRecord = pos + i;
            numEntries = le16 (buffer + 10);
            auto offset = static_cast<int64_t> (le32 (buffer + 16));
            // Some archives record the position just after the directory's first signature. With
            // 1004 recorded and the signature found at 1000, the start becomes 1000. The bound
            // keeps `offset - 4` from going negative.
            if (offset >= 4)
            {
                in.setPosition (offset);
                if (static_cast<uint32_t> (in.readInt()) != directoryEntrySignature)
                {
                    in.setPosition (offset - 4);
                    if (static_cast<uint32_t> (in.readInt()) == directoryEntrySignature)
                        offset -= 4;
                }
            }
            return offset;
        }
    }
    return 0;
}

// Success does not mean that the file is an archive: one without an end record, with no entries,
// or whose directory cannot be located or read gives ok and no records. `found` tells whether an
// end record was seen.
[[nodiscard]] juce::Result readDirectory (juce::InputStream& in, std::vector<DirectoryRecord>& records, bool& found)
{
    int numEntries = 0;
    int64_t endRecord = 0;
    const auto start = findCentralDirectory (in, numEntries, found, endRecord);
    const auto total = in.getTotalLength();
    // These are the values a classic end record holds when the real ones are in the ZIP64 record.
    // Without such a record, 65535 is taken as a plain count and goes on to the limit below.
    if (found && (numEntries == 0xffff || start == 0xffffffff))
        if (const auto count = zip64EntryCount (in, endRecord))
        {
            if (*count > static_cast<uint64_t> (maxZipEntries))
                return juce::Result::fail ("The archive holds " + juce::String (static_cast<juce::int64> (*count)) + " entries, more than the "
                                           + juce::String (maxZipEntries) + " allowed");
            return juce::Result::fail ("The archive is in the ZIP64 format, which cannot be read");
        }
    if (numEntries == 0 || start < 0 || start >= total)
        return juce::Result::ok();
    if (numEntries > maxZipEntries)
        return juce::Result::fail ("The archive holds " + juce::String (numEntries) + " entries, more than the "
                                   + juce::String (maxZipEntries) + " allowed");
    // Takes in everything from the directory's start to the end of the file, the end record
    // included. The limit is applied before any of it is read into memory.
    const auto size = total - start;
    if (size > maxZipDirectoryBytes)
        return juce::Result::fail ("The archive's directory of " + juce::String (size) + " bytes is too large");

    juce::MemoryBlock directory;
    in.setPosition (start);
    if (in.readIntoMemoryBlock (directory, static_cast<ssize_t> (size)) != static_cast<size_t> (size))
        return juce::Result::ok();

    const auto* data = static_cast<const char*> (directory.getData());
    const auto length = static_cast<size_t> (size);
    size_t pos = 0;
    for (int i = 0; i < numEntries; ++i)
    {
        // 46 bytes is the fixed part of a record. A directory that ends early keeps the records
        // read so far; SafeZipArchive::open then compares them with the entries juce::ZipFile
        // found.
        if (pos + 46 > length)
            break;
        const auto* record = data + pos;
        const auto nameLength = le16 (record + 28);
        if (pos + 46 + nameLength > length)
            break;
        // JUCE steps through names in ways that run past the end of broken UTF-8.
        if (! isWellFormedUtf8 (reinterpret_cast<const uint8_t*> (record + 46), nameLength))
            return juce::Result::fail ("The archive holds an entry whose name is not UTF-8 text");
        records.push_back ({ juce::String::fromUTF8 (record + 46, nameLength), le32 (record + 16), le32 (record + 20),
                             le32 (record + 24), le32 (record + 42), le32 (record + 38), le16 (record + 10) });
        // The name, the extra field and the comment follow the fixed part. With lengths of 9, 0
        // and 5 the next record starts 60 bytes on. A step past the end is caught by the check at
        // the top of the loop.
        pos += 46u + nameLength + le16 (record + 30) + le16 (record + 32);
    }
    return juce::Result::ok();
}

// The bytes an entry occupies from its local header to the end of its compressed data.
int64_t spanOfEntry (juce::InputStream& in, const DirectoryRecord& record)
{
    char header[30];
    // The local header has its own name and extra lengths, which may differ from those in the
    // directory. With 8 and 28 there and 100 compressed bytes, the span is 30 + 36 + 100 = 166. If
    // the header cannot be read, only its fixed 30 bytes are counted.
    int64_t headerSize = 30;
    if (in.setPosition (record.localOffset) && in.read (header, 30) == 30 && le32 (header) == localHeaderSignature)
        headerSize += le16 (header + 26) + le16 (header + 28);
    return headerSize + record.compressedSize;
}

bool isSymbolicLink (uint32_t externalAttributes)
{
    // The upper 16 bits hold the Unix mode when the archive was made on such a system, and the top
    // four of these are the file type. A link with mode 0120777 has attributes 0xA1FF0000, which
    // give 0xA.
    return ((externalAttributes >> 28) & 0xf) == 0xA;
}

// `raw` is needed only for the local headers, from which the spans are measured. Links, names and
// the declared total are judged from the records alone.
[[nodiscard]] juce::Result checkRecords (juce::InputStream& raw, const std::vector<DirectoryRecord>& records)
{
    std::set<juce::String> names;
    int64_t declared = 0;
    for (const auto& record : records)
    {
        if (isSymbolicLink (record.externalAttributes))
            return juce::Result::fail ("The archive holds a symbolic link: " + quoted (record.name));
        // Both separators count as one, as they do when extracting: "a\b" and "a/b" would be
        // written to the same path.
        if (! names.insert (record.name.replaceCharacter ('\\', '/')).second)
            return juce::Result::fail ("The archive holds two entries named " + quoted (record.name));
        // Summed in 64 bits, as the 32-bit sizes of a few entries can already exceed what 32 bits
        // hold.
        declared += record.uncompressedSize;
    }
    if (declared > maxZipArchiveBytes)
        return juce::Result::fail ("The archive's entries declare " + juce::String (declared) + " bytes, more than the "
                                   + juce::String (maxZipArchiveBytes) + " allowed");

    // `end` is the first byte after the entry, so spans that just touch do not overlap. `index`
    // leads back to the record once the spans are sorted.
    struct Span
    {
        int64_t start, end;
        size_t index;
    };
    std::vector<Span> spans;
    for (size_t i = 0; i < records.size(); ++i)
        spans.push_back ({ records[i].localOffset, records[i].localOffset + spanOfEntry (raw, records[i]), i });
    // Once sorted by start, comparing neighbours is enough: if no neighbours overlap, no other two
    // spans can. Spans 0 to 150 and 150 to 300 pass, while 0 to 150 and 149 to 300 fail. Two
    // records naming the same local header start together and so fail too.
    std::sort (spans.begin(), spans.end(), [] (const Span& a, const Span& b) { return a.start < b.start; });
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].start < spans[i - 1].end)
            return juce::Result::fail ("The archive's entries " + quoted (records[spans[i - 1].index].name) + " and "
                                       + quoted (records[spans[i].index].name) + " share compressed data");
    return juce::Result::ok();
}

// Reads an entry's stream to its end, handing each block to `consume`; fails once more than the
// declared size arrives, or when the total or its CRC-32 differs from what the archive declares. A
// consumer therefore keeps what it was handed as unconfirmed until the whole entry has passed.
template <typename Consume>
[[nodiscard]] juce::Result inflateEntry (juce::ZipFile& zip, int index, int64_t cap, uint32_t declaredCrc, Consume&& consume)
{
    const auto* entry = zip.getEntry (index);
    if (entry == nullptr)
        return juce::Result::fail ("The archive has no entry " + juce::String (index));
    const auto name = quoted (entry->filename);
    const auto declared = entry->uncompressedSize;
    if (declared > cap)
        return juce::Result::fail ("The archive entry " + name + " declares " + juce::String (declared)
                                   + " bytes, more than the " + juce::String (cap) + " allowed");

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    if (in == nullptr)
        return juce::Result::fail ("The archive entry " + name + " cannot be opened");

    std::vector<char> block (static_cast<size_t> (readChunk));
    int64_t arrived = 0;
    uint32_t crc = 0;
    for (;;)
    {
        // The end of the data and a failed read both end the loop. The comparison with the
        // declared size below tells a complete entry from one cut short.
        const auto n = in->read (block.data(), readChunk);
        if (n <= 0)
            break;
        arrived += n;
        // Comes before `consume`, so a consumer is never handed more than the declared number of
        // bytes in all.
        if (arrived > declared)
            return juce::Result::fail ("The archive entry " + name + " inflates to more than the "
                                       + juce::String (declared) + " bytes it declares");
        // The running value is passed back in for each block, so the result covers the whole entry
        // however the reads divide it.
        crc = norvane::computeCrc32 (crc, block.data(), static_cast<size_t> (n));
        if (auto failed = consume (block.data(), static_cast<size_t> (n)); failed.failed())
            return failed;
    }
    if (arrived != declared)
        return juce::Result::fail ("The archive entry " + name + " inflates to " + juce::String (arrived)
                                   + " bytes, not the " + juce::String (declared) + " it declares");
    if (crc != declaredCrc)
        return juce::Result::fail ("The archive entry " + name + " is damaged: its CRC-32 is " + juce::String::toHexString (crc).paddedLeft ('0', 8)
                                   + ", not the " + juce::String::toHexString (declaredCrc).paddedLeft ('0', 8) + " it declares");
    return juce::Result::ok();
}

// Owns one file descriptor and closes it when destroyed; -1 stands for none. It can be moved but
// not copied, so two objects do not close the same descriptor.
class UniqueFd
{
public:
    explicit UniqueFd (int descriptor = -1) : fd (descriptor) {}
    UniqueFd (UniqueFd&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
    UniqueFd& operator= (UniqueFd&& other) noexcept
    {
        // The other object is emptied before `reset` runs, so moving an object onto itself keeps
        // its descriptor open: 5 is taken out, `fd` becomes -1, nothing is closed, and 5 is put
        // back.
        reset (std::exchange (other.fd, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }

    void reset (int descriptor = -1)
    {
        if (fd >= 0)
            ::close (fd);
        fd = descriptor;
    }
    int get() const { return fd; }
    // Gives up the descriptor without closing it; from then on the caller must close it.
    int release() { return std::exchange (fd, -1); }
    bool valid() const { return fd >= 0; }

private:
    int fd;
};

// Call it right after the system call that failed, since a later call may overwrite errno.
juce::String systemError()
{
    return juce::String (std::strerror (errno));
}

// Opens (making it when missing) the folder `component` inside `parent`, refusing a symbolic
// link or anything that is not a folder.
[[nodiscard]] juce::Result openSubfolder (const UniqueFd& parent, const std::string& component, UniqueFd& out)
{
    // The first round makes a missing folder and the second opens it. The folder is always opened,
    // even when just made, so whatever stands at the name by then goes through the same checks.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // Opening relative to `parent` looks up one name only, so O_NOFOLLOW covers each level of
        // the path. On a full path it would cover the last part alone.
        UniqueFd fd (::openat (parent.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.valid())
        {
            out = std::move (fd);
            return juce::Result::ok();
        }
        if (errno != ENOENT)
            return juce::Result::fail ("\"" + juce::String::fromUTF8 (component.c_str()) + "\" is a symbolic link or no folder ("
                                       + systemError() + ")");
        // EEXIST means that something appeared at the name since the open; the next round finds
        // out whether it is a folder.
        if (::mkdirat (parent.get(), component.c_str(), 0755) != 0 && errno != EEXIST)
            return juce::Result::fail ("Could not create the folder \"" + juce::String::fromUTF8 (component.c_str()) + "\": "
                                       + systemError());
    }
    return juce::Result::fail ("Could not open the folder \"" + juce::String::fromUTF8 (component.c_str()) + "\"");
}

// One write may take only part of the data. If 40,000 of 65,536 bytes are taken, the next round
// offers the other 25,536. A call interrupted by a signal is repeated with the same data.
[[nodiscard]] juce::Result writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return juce::Result::fail ("Could not write: " + systemError());
        }
        data += written;
        size -= static_cast<size_t> (written);
    }
    return juce::Result::ok();
}

// Empty parts are dropped, so "a\b//c.wav" gives "a", "b" and "c.wav". It does not judge "." or
// ".."; refusedEntryNameReason does that.
std::vector<std::string> pathComponents (const juce::String& entryName)
{
    std::vector<std::string> parts;
    for (const auto& part : juce::StringArray::fromTokens (entryName.replaceCharacter ('\\', '/'), "/", ""))
        if (part.isNotEmpty())
            parts.push_back (part.toStdString());
    return parts;
}

// Writes one entry into the folder `root` under its relative path.
[[nodiscard]] juce::Result extractEntry (juce::ZipFile& zip, int index, uint32_t declaredCrc, const UniqueFd& root)
{
    const auto& name = zip.getEntry (index)->filename;
    const auto isFolder = name.replaceCharacter ('\\', '/').endsWithChar ('/');
    const auto parts = pathComponents (name);
    // The name must have at least one part, or the subtraction would wrap around; extractTo
    // refuses other names beforehand. "sounds/kick.wav" opens "sounds" only, while "sounds/kick/"
    // opens both folders and is then done.
    const auto foldersToOpen = isFolder ? parts.size() : parts.size() - 1;

    // Works on a duplicate, because each step down closes the folder it leaves, and `root` must
    // stay open for the next entries.
    UniqueFd folder (::dup (root.get()));
    for (size_t i = 0; i < foldersToOpen; ++i)
    {
        UniqueFd next;
        if (auto result = openSubfolder (folder, parts[i], next); result.failed())
            return juce::Result::fail ("The archive entry " + quoted (name) + " cannot be written: " + result.getErrorMessage());
        folder = std::move (next);
    }
    if (isFolder)
        return juce::Result::ok();

    std::string partialName;
    UniqueFd out;
    // Only a name that is already taken is worth another try with a new random one. O_EXCL makes
    // the open fail in that case instead of using the existing file.
    for (int attempt = 0; attempt < 16 && ! out.valid(); ++attempt)
    {
        partialName = ".partial-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).toStdString();
        out.reset (::openat (folder.get(), partialName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (! out.valid() && errno != EEXIST)
            break;
    }
    if (! out.valid())
        return juce::Result::fail ("Could not create a file for the archive entry " + quoted (name) + ": " + systemError());

    auto result = inflateEntry (zip, index, maxZipEntryBytes, declaredCrc,
                                [&] (const char* data, size_t size) { return writeAll (out.get(), data, size); });
    // Closed by hand because a late write error may be reported only here, which the destructor
    // would ignore. `release` comes first so that the descriptor is not closed twice.
    if (result.wasOk() && ::close (out.release()) != 0)
        result = juce::Result::fail ("Could not write the archive entry " + quoted (name) + ": " + systemError());
    // Closes the file after a failure; after the close above there is nothing left to do.
    out.reset();
    // RENAME_NOREPLACE makes the check for an existing path and the rename one step, so a file
    // that appears in the meantime is not overwritten. The rename stays within one folder, so the
    // finished file appears whole.
    if (result.wasOk() && ::renameat2 (folder.get(), partialName.c_str(), folder.get(), parts.back().c_str(), RENAME_NOREPLACE) != 0)
        result = juce::Result::fail ("The archive entry " + quoted (name) + " cannot be written: "
                                     + (errno == EEXIST ? juce::String ("something already exists at its path") : systemError()));
    // Every failure after the partial file was made comes through here and removes it. Folders
    // made on the way stay.
    if (result.failed())
        ::unlinkat (folder.get(), partialName.c_str(), 0);
    return result;
}

// An entry's content as its declared length, read from the inflating stream only when a read
// asks for it: a reader that seeks past the audio data to look for more chunks inflates nothing.
class LazyEntryStream : public juce::InputStream
{
public:
    LazyEntryStream (std::unique_ptr<juce::InputStream> inflatingStream, int64_t declaredLength)
        : inflating (std::move (inflatingStream)), length (std::max<int64_t> (0, declaredLength))
    {
    }

    juce::int64 getTotalLength() override { return length; }
    // A damaged entry ends where its data does: a reader that asks whether more will come (FLAC's)
    // would otherwise ask for ever.
    bool isExhausted() override { return position >= std::min (length, endOfData); }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // Only notes the new position; the inflating stream is moved by the next read that needs
        // data.
        position = std::clamp<int64_t> (newPosition, 0, length);
        return true;
    }

    void skipNextBytes (juce::int64 count) override
    {
        if (count > 0)
            setPosition (position + count);
    }

    int read (void* destination, int maxBytes) override
    {
        // Limits the read to what is left: at position 900 of 1000, a request for 512 bytes
        // becomes 100. The result is negative after a seek past the point where the data ran out,
        // and the read then gives 0.
        const auto wanted = static_cast<int> (std::min<int64_t> (std::max (maxBytes, 0), std::min (length, endOfData) - position));
        if (wanted <= 0)
            return 0;
        // Reading straight on finds both positions equal and does not seek.
        if (inflating->getPosition() != position && ! inflating->setPosition (position))
            return 0;
        const auto got = inflating->read (destination, wanted);
        if (got <= 0)
        {
            // If 1000 bytes are declared but the data stops at 700, the stream counts as exhausted
            // from 700 on, while its length stays 1000. Earlier positions can still be read.
            endOfData = position;
            return 0;
        }
        position += got;
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> inflating;
    const int64_t length;
    // The position the reader sees, which may differ from that of `inflating` until the next read.
    int64_t position = 0;
    int64_t endOfData = std::numeric_limits<int64_t>::max(); // where the data ran out short of the length
};

// Reads the whole content of entry `index` into `out`. Fails, with `out` empty, when the entry
// cannot be opened, declares more than `cap` bytes, or is not what it declares (size, CRC-32);
// nothing is reserved beyond what has arrived plus one step (`reserveHint` is taken only up to
// that step).
[[nodiscard]] juce::Result readZipEntryCapped (juce::ZipFile& zip, int index, int64_t cap, uint32_t declaredCrc, std::vector<uint8_t>& out, size_t reserveHint)
{
    out.clear();
    // Blocks of one step each hold what arrives; only the complete content, whose size is now
    // known and checked, is gathered in one piece.
    std::vector<std::vector<uint8_t>> blocks;
    size_t total = 0;
    auto firstBlock = std::min (reserveHint, zipReadStep);
    if (const auto* entry = zip.getEntry (index))
        firstBlock = static_cast<size_t> (std::clamp<int64_t> (entry->uncompressedSize, 1, static_cast<int64_t> (firstBlock)));
    auto result = inflateEntry (zip, index, cap, declaredCrc, [&] (const char* data, size_t size) {
        while (size > 0)
        {
            // A block counts as full at its reserved capacity, so filling it never makes it grow
            // and move its content.
            if (blocks.empty() || blocks.back().size() == blocks.back().capacity())
            {
                blocks.emplace_back();
                blocks.back().reserve (blocks.size() == 1 ? std::max<size_t> (1, firstBlock) : zipReadStep);
            }
            auto& block = blocks.back();
            // Data that crosses a block's end is split: with 10 bytes of room and 65,536 arriving,
            // 10 go here and 65,526 into the next block.
            const auto taken = std::min (size, block.capacity() - block.size());
            block.insert (block.end(), data, data + taken);
            data += taken;
            size -= taken;
            total += taken;
        }
        return juce::Result::ok();
    });
    if (result.failed())
        return result;

    // Content that fitted in one block is handed over without a copy. An empty entry has no block
    // at all and leaves `out` empty below, with success.
    if (blocks.size() == 1)
    {
        out = std::move (blocks.front());
        return result;
    }
    out.reserve (total);
    for (auto& block : blocks)
    {
        out.insert (out.end(), block.begin(), block.end());
        block = {};
    }
    return result;
}
} // namespace

SafeZipArchive::SafeZipArchive (const juce::File& archive)
{
    // A FIFO or a device file would block the open or the reads for as long as nobody writes to it.
    if (const auto refused = whyInputFileIsRefused (archive); refused.isNotEmpty())
    {
        // Each way out of the constructors sets `zip`, if only to an empty one, because getZipFile
        // and getNumEntries use it without a check.
        status = juce::Result::fail (refused);
        zip = emptyZip();
        return;
    }
    juce::FileInputStream raw (archive);
    if (raw.failedToOpen())
    {
        status = juce::Result::fail ("Could not open the archive " + archive.getFullPathName() + ": "
                                     + raw.getStatus().getErrorMessage());
        zip = emptyZip();
        return;
    }
    // `raw` serves only the checks; the ZipFile opens the archive by its path for itself.
    open (raw, [&archive] { return std::make_unique<juce::ZipFile> (archive); });
}

// The streams here read the member `bytes` without copying it. `bytes` is declared before `zip`,
// so it is destroyed after the ZipFile that reads from it.
SafeZipArchive::SafeZipArchive (juce::MemoryBlock archiveBytes) : bytes (std::move (archiveBytes))
{
    juce::MemoryInputStream raw (bytes, false);
    open (raw, [this] { return std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (bytes, false), true); });
}

SafeZipArchive::~SafeZipArchive() = default;

std::unique_ptr<juce::ZipFile> SafeZipArchive::emptyZip()
{
    return std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (nullptr, 0, false), true);
}

// The common part of both constructors. `openZip` is called only after the directory has passed
// the checks. A file that is no archive ends with an ok status and no entries, so callers that
// need an archive must ask isZipArchive too.
void SafeZipArchive::open (juce::InputStream& raw, const std::function<std::unique_ptr<juce::ZipFile>()>& openZip)
{
    std::vector<DirectoryRecord> records;
    status = readDirectory (raw, records, zipArchive);
    if (status.wasOk())
        status = checkRecords (raw, records);
    // An archive without entries is not handed to juce::ZipFile, which would read all of it.
    if (status.failed() || records.empty())
    {
        zip = emptyZip();
        return;
    }

    zip = openZip();
    // Compares the count and then each name in order. An entry out of place would be checked
    // against the CRC-32 and method of another.
    bool sameEntries = zip->getNumEntries() == static_cast<int> (records.size());
    for (int i = 0; sameEntries && i < zip->getNumEntries(); ++i)
        sameEntries = zip->getEntry (i)->filename == records[static_cast<size_t> (i)].name;
    if (! sameEntries)
    {
        status = juce::Result::fail ("The archive's directory cannot be read consistently");
        zip = emptyZip();
        return;
    }
    // juce::ZipFile keeps no checksum: the records, which line up with its entries, do.
    for (const auto& record : records)
    {
        crcs.push_back (record.crc);
        methods.push_back (record.method);
    }
}

// `index` must be in range: checkReadable tests it first, and extractTo counts over the entries of
// `zip`, which has one method for each.
juce::Result SafeZipArchive::checkMethod (int index) const
{
    // juce::ZipFile inflates any method but "stored" as deflated data: another method would read
    // as an entry of the wrong size.
    const auto method = methods[static_cast<size_t> (index)];
    // In the zip format, 0 is stored and 8 is deflated.
    if (method == 0 || method == 8)
        return juce::Result::ok();
    return juce::Result::fail ("The archive entry " + quoted (zip->getEntry (index)->filename) + " is compressed with method " + juce::String (method)
                               + ", which cannot be unpacked (only stored and deflated entries can)");
}

juce::Result SafeZipArchive::checkReadable (int index) const
{
    // Comes before the index check, so a refused archive gives its own reason for any index
    // instead of a missing entry.
    if (status.failed())
        return status;
    if (index < 0 || index >= static_cast<int> (crcs.size()))
        return juce::Result::fail ("The archive has no entry " + juce::String (index));
    return checkMethod (index);
}

juce::Result SafeZipArchive::readEntry (int index, std::vector<uint8_t>& out, int64_t cap, size_t reserveHint)
{
    // Emptied before the checks, so that an early failure does not leave the caller with old
    // content.
    out.clear();
    if (auto unreadable = checkReadable (index); unreadable.failed())
        return unreadable;
    return readZipEntryCapped (*zip, index, cap, crcs[static_cast<size_t> (index)], out, reserveHint);
}

juce::Result SafeZipArchive::checkEntry (int index, int64_t cap)
{
    if (auto unreadable = checkReadable (index); unreadable.failed())
        return unreadable;
    // The consumer accepts each block and keeps nothing; inflateEntry itself compares the size and
    // the CRC-32.
    return inflateEntry (*zip, index, cap, crcs[static_cast<size_t> (index)], [] (const char*, size_t) { return juce::Result::ok(); });
}

juce::Result SafeZipArchive::openEntryStream (int index, std::unique_ptr<juce::InputStream>& out, int64_t cap)
{
    out.reset();
    if (auto unreadable = checkReadable (index); unreadable.failed())
        return unreadable;
    const auto& entry = *zip->getEntry (index);
    if (entry.uncompressedSize > cap)
        return juce::Result::fail ("The archive entry " + quoted (entry.filename) + " declares " + juce::String (entry.uncompressedSize)
                                   + " bytes, more than the " + juce::String (cap) + " allowed");
    std::unique_ptr<juce::InputStream> inflating (zip->createStreamForEntry (index));
    if (inflating == nullptr)
        return juce::Result::fail ("The archive entry " + quoted (entry.filename) + " cannot be opened");
    // The stream still reads through this archive's ZipFile, so the archive must outlive it.
    out = std::make_unique<LazyEntryStream> (std::move (inflating), entry.uncompressedSize);
    return juce::Result::ok();
}

// The checks run in order and the first that applies gives the reason. The text is validated first
// because the others walk through it.
juce::String refusedEntryNameReason (const juce::String& entryName)
{
    if (! holdsValidText (entryName))
        return "its name is not UTF-8 text";
    const auto name = entryName.replaceCharacter ('\\', '/');
    if (name.isEmpty())
        return "it has no name";
    if (name.startsWithChar ('/'))
        return "its path is absolute";
    if (name.startsWithChar ('~'))
        return "it starts with \"~\"";
    // Whole parts are compared, so "a/../b" is refused while "a..b" is accepted.
    for (const auto& part : juce::StringArray::fromTokens (name, "/", ""))
        if (part == "." || part == "..")
            return "its path holds \"" + part + "\"";
    // extractEntry takes the last part as the file's name, so at least one must remain.
    if (pathComponents (name).empty())
        return "it has no name";
    return {};
}

juce::Result SafeZipArchive::extractTo (const juce::File& folder)
{
    if (status.failed())
        return status;

    // All names are checked before the target folder is even made, so one refused name means that
    // nothing is written.
    juce::StringArray refused;
    for (int i = 0; i < zip->getNumEntries(); ++i)
        if (const auto reason = refusedEntryNameReason (zip->getEntry (i)->filename); reason.isNotEmpty())
            refused.add (quoted (zip->getEntry (i)->filename) + " (" + reason + ")");
    if (! refused.isEmpty())
        return juce::Result::fail ("Refused archive entries that would be written outside the target folder: "
                                   + refused.joinIntoString (", "));

    if (! folder.createDirectory())
        return juce::Result::fail ("Could not create the folder " + folder.getFullPathName());
    // Entries are opened relative to this descriptor, not through the folder's path again. The
    // target folder itself may be a symbolic link; only the folders below it may not.
    UniqueFd root (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (! root.valid())
        return juce::Result::fail ("Could not open the folder " + folder.getFullPathName() + ": " + systemError());

    // Stops at the first entry that fails. Entries written before it stay in the folder.
    for (int i = 0; i < zip->getNumEntries(); ++i)
    {
        auto result = checkMethod (i);
        if (result.wasOk())
            result = extractEntry (*zip, i, crcs[static_cast<size_t> (i)], root);
        if (result.failed())
            return result;
    }
    return juce::Result::ok();
}
} // namespace norvane::juce_tools
