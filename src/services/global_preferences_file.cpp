#include "services/global_preferences_file.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    s.modifiedNs = static_cast<std::int64_t> (info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    s.changedNs = static_cast<std::int64_t> (info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return s;
}

// Reads at most maxFileBytes + 1 bytes, so that an oversized file is told apart without reading it all.
std::optional<juce::MemoryBlock> readFromDescriptor (int fd, const struct stat& info)
{
    if (! S_ISREG (info.st_mode) || static_cast<std::uint64_t> (info.st_size) > maxFileBytes)
        return std::nullopt;

    juce::MemoryBlock data (maxFileBytes + 1);
    size_t total = 0;
    while (total < data.getSize())
    {
        const auto n = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        total += static_cast<size_t> (n);
    }
    if (total > maxFileBytes)
        return std::nullopt;
    data.setSize (total);
    return data;
}
// JUCE's single-line writer indents an element that follows text and then writes a null line end
// (a crash); values holding such mixed content are refused.
bool hasElementAfterText (const juce::XmlElement& element)
{
    bool afterText = false;
    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
            afterText = true;
        else if (afterText || hasElementAfterText (*child))
            return true;
    }
    return false;
}
// The part after "&#": decimal digits, or 'x' and hexadecimal digits, then ';'.
bool isWellFormedCharacterReference (juce::CharPointer_UTF8 p)
{
    const bool hex = (*p == 'x' || *p == 'X');
    if (hex)
        ++p;
    int digits = 0;
    for (; hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : juce::CharacterFunctions::isDigit (*p); ++p)
        ++digits;
    return digits > 0 && *p == ';';
}
// The part after '&' names one of XML's five entities (JUCE ignores their case).
bool isPredefinedEntity (juce::CharPointer_UTF8 p)
{
    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), static_cast<int> (std::strlen (name))) == 0)
            return true;
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseBounded (const juce::String& text)
{
    int markup = 0;
    bool inElements = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // JUCE's parser steps past the end of the text after a hexadecimal reference without digits,
        // and parses the name of an unknown entity as markup; the format uses the predefined ones.
        if (c == '&' && ! (*p == '#' ? isWellFormedCharacterReference (p + 1) : isPredefinedEntity (p)))
            return nullptr;
        if (c != '<')
            continue;
        if (++markup > maxMarkupCount)
            return nullptr;
        // Comments and character data are harmless; any other "<!" is a declaration, which the
        // format never holds.
        if (*p == '!' && p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) != 0
            && p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) != 0)
            return nullptr;
        // A processing instruction followed by text inside an element sends the parser round in a
        // loop for ever; the format has one only in the header.
        if (*p == '?' && inElements)
            return nullptr;
        inElements = inElements || (*p != '?' && *p != '!');
    }
    return juce::XmlDocument (text).getDocumentElement();
}

bool mergeInto (const void* data, size_t size, juce::PropertySet& properties)
{
    if (size > maxFileBytes)
        return false;

    const auto doc = parseBounded (juce::String::createStringFromData (data, static_cast<int> (size)));
    if (doc == nullptr || ! doc->hasTagName (fileTag))
        return false;
    for (auto* e : doc->getChildWithTagNameIterator (valueTag))
        if (auto* child = e->getFirstChildElement(); child != nullptr && hasElementAfterText (*child))
            return false;

    for (auto* e : doc->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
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
        auto child = parseBounded (properties.getAllValues()[i]);
        if (child != nullptr && ! hasElementAfterText (*child))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, properties.getAllValues()[i]);
    }

    if (file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;
    return doc.writeTo (file, {});
}

Stamp stampOf (const juce::File& file)
{
    struct stat info
    {};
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
        pin (-1, stampOf (file));
        return std::nullopt;
    }

    // The stamp and the bytes come from the same open file, so they always belong together.
    pin (fd, stampFrom (info));
    return readFromDescriptor (fd, info);
}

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

void WatchedFile::pin (int fd, const Stamp& stamp)
{
    if (pinnedFd >= 0)
        ::close (pinnedFd);
    pinnedFd = fd;
    seen = stamp;
}
} // namespace GlobalPreferencesFile
