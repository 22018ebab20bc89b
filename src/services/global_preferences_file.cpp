/*
 * Parses and writes the properties document, and tells when the file on disk is no longer the
 * version last seen. Bytes come in through a capped read of an open descriptor, pass the bounded
 * parser and land in a property set; on the way out the keys become an XML tree that replaces the
 * file at the end of the link chain. WatchedFile holds one version open together with its stamp,
 * which later stamps are compared with. Nothing here takes a lock, so callers must serialise their
 * calls on one WatchedFile.
 */
#include "services/global_preferences_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/bounded_xml.h"
#include "base/utf8_text.h"

namespace GlobalPreferencesFile
{
namespace
{
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

Stamp stampFrom (const struct stat& info)
{
    Stamp s;
    s.exists = true;
    s.device = static_cast<std::uint64_t> (info.st_dev);
    s.inode = static_cast<std::uint64_t> (info.st_ino);
    s.size = static_cast<std::int64_t> (info.st_size);
    // Seconds and nanoseconds are folded into one count, so two writes within the same second can
    // still differ: 5 s and 20 ns become 5000000020.
    s.modifiedNs = static_cast<std::int64_t> (info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // The change time also moves when a program sets the modification time back to an old value,
    // which the field above would not show.
    s.changedNs = static_cast<std::int64_t> (info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return s;
}

// Reads at most maxFileBytes + 1 bytes, so that an oversized file is told apart without reading it all.
std::optional<juce::MemoryBlock> readFromDescriptor (int fd, const struct stat& info)
{
    // Directories and devices are turned down here. The reported size is only a first sieve, since
    // the file can still grow while it is being read.
    if (! S_ISREG (info.st_mode) || static_cast<std::uint64_t> (info.st_size) > maxFileBytes)
        return std::nullopt;

    juce::MemoryBlock data (maxFileBytes + 1);
    size_t total = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the end of the file
    // (0) or a full buffer.
    while (total < data.getSize())
    {
        const auto n = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);
        // A signal that interrupts the call before a byte arrived is no failure; the same position
        // is read again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        total += static_cast<size_t> (n);
    }
    // Only a full buffer gets here with more than the cap, which means there was more to read than
    // the size check saw.
    if (total > maxFileBytes)
        return std::nullopt;
    data.setSize (total);
    return data;
}

void removeLeftoverTemporariesBeside (const juce::File& file)
{
    // The framework writes through "<stem>_temp<hex><extension>" beside the file; one whose writer
    // was killed stays for good. A minute is far longer than any write of this file takes.
    const auto stem = file.getFileNameWithoutExtension() + "_temp";
    const auto extension = file.getFileExtension();
    const auto oldest = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
    for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, stem + "*" + extension,
                                                            juce::File::findFiles | juce::File::ignoreHiddenFiles))
    {
        // JUCE's wildcard ignores case, file names here do not: "Global_temp1.settings" beside
        // "global.settings" is someone else's.
        const auto name = entry.getFile().getFileName();
        // What lies between stem and extension: "Global_temp1f.settings" beside "Global.settings"
        // gives characters 11 to 13, "1f".
        const auto hex = name.substring (stem.length(), name.length() - extension.length());
        // Eight hex digits are the most a 32-bit number needs. "Global_temp.settings" fails on its
        // empty middle part, so a user's file of that name stays.
        if (name.startsWith (stem) && name.endsWith (extension) && hex.isNotEmpty() && hex.length() <= 8 && hex.containsOnly ("0123456789abcdef") && ! entry.getFile().isSymbolicLink()
            && entry.getModificationTime() < oldest)
            entry.getFile().deleteFile();
    }
}
} // namespace

bool mergeInto (const void* data, size_t size, juce::PropertySet& properties)
{
    if (size > maxFileBytes)
        return false;

    const auto doc = BoundedXml::parse (textOfFileBytes (data, size));
    if (doc == nullptr || ! doc->hasTagName (fileTag))
        return false;
    // This pass checks every value before the next one sets any, so a bad value late in the
    // document leaves the set untouched.
    for (auto* e : doc->getChildWithTagNameIterator (valueTag))
        if (auto* child = e->getFirstChildElement(); child != nullptr && BoundedXml::hasElementAfterText (*child))
            return false;

    // When a name occurs twice the later value wins, as each setValue replaces the one before.
    for (auto* e : doc->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        // A child element wins over the attribute when both are present. It is turned back into
        // one line of text without an XML header.
        if (auto* child = e->getFirstChildElement())
            properties.setValue (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            properties.setValue (name, e->getStringAttribute (valueAttribute));
    }
    return true;
}

bool write (const juce::StringPairArray& properties, const juce::File& file)
{
    juce::XmlElement doc (fileTag);
    for (int i = 0; i < properties.size(); ++i)
    {
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, properties.getAllKeys()[i]);

        // A value that reads as XML is stored as an element, as JUCE does, so readers get it back as
        // is; but not mixed content, which JUCE's reader cannot take.
        auto child = BoundedXml::parse (properties.getAllValues()[i]);
        // The document takes ownership of the parsed tree through release(). Text that is no XML,
        // or is mixed content, goes into the attribute instead.
        if (child != nullptr && ! BoundedXml::hasElementAfterText (*child))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, properties.getAllValues()[i]);
    }

    const auto target = writtenFileOf (file);
    // A directory in the target's place ends the write before anything is created. A missing
    // parent folder is made, and one that exists counts as success.
    if (target.isDirectory() || ! target.getParentDirectory().createDirectory())
        return false;
    return doc.writeTo (target, {});
}

juce::File writtenFileOf (const juce::File& file)
{
    auto target = file;
    // Each pass resolves one link. A dangling link ends the loop at the missing path, so a write
    // can create that file; in a loop of links the result is still a link when the bound is
    // reached.
    for (int links = 0; target.isSymbolicLink() && links < maxLinksFollowed; ++links)
        target = target.getLinkedTarget();
    return target;
}

void removeLeftoverTemporaries (const juce::File& file)
{
    removeLeftoverTemporariesBeside (file);
    // Written through a link, the temporary files lie beside the file it points to.
    if (const auto written = writtenFileOf (file); written != file)
        removeLeftoverTemporariesBeside (written);
}

Stamp stampOf (const juce::File& file)
{
    struct stat info
    {};
    // stat follows symbolic links just as open does in read(), so both describe the file at the
    // end of the chain, and a link pointed elsewhere shows as a change.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return stampFrom (info);
}

std::optional<juce::MemoryBlock> readCapped (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {};
    // The descriptor is examined rather than the path, so the type and size belong to the file
    // being read even if another is renamed over it meanwhile.
    auto data = ::fstat (fd, &info) == 0 ? readFromDescriptor (fd, info) : std::nullopt;
    ::close (fd);
    return data;
}

WatchedFile::WatchedFile (juce::File fileToWatch) : file (std::move (fileToWatch)) {}

WatchedFile::~WatchedFile()
{
    pin (-1, {});
}

std::optional<juce::MemoryBlock> WatchedFile::read()
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    struct stat info
    {};
    if (fd < 0 || ::fstat (fd, &info) != 0)
    {
        if (fd >= 0)
            ::close (fd);
        // A file that exists but may not be opened still gets its stamp, so hasChanged() stays
        // false until something about it changes. Granting read permission later moves the change
        // time and so leads to a new attempt.
        pin (-1, stampOf (file));
        return std::nullopt;
    }

    // The stamp and the bytes come from the same open file, so they always belong together.
    pin (fd, stampFrom (info));
    // The descriptor now belongs to pin() and must not be closed here. A file refused as too large
    // stays pinned too, and so counts as seen.
    return readFromDescriptor (fd, info);
}

// Takes whatever version is there now as seen, without reading it. Call it right after the write
// and under the same lock, or another writer's version would pass unnoticed.
void WatchedFile::markCurrentAsSeen()
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    struct stat info
    {};
    if (fd >= 0 && ::fstat (fd, &info) == 0)
        pin (fd, stampFrom (info));
    else
    {
        if (fd >= 0)
            ::close (fd);
        pin (-1, stampOf (file));
    }
}

// Takes ownership of fd and closes the descriptor held before; -1 holds none. Descriptor and stamp
// are replaced together, so they keep describing the same version.
void WatchedFile::pin (int fd, const Stamp& stamp)
{
    if (pinnedFd >= 0)
        ::close (pinnedFd);
    pinnedFd = fd;
    seen = stamp;
}
} // namespace GlobalPreferencesFile
