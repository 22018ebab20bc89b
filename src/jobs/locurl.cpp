/*
 * Converts places between the Locurl fields and their one-line text, and derives full paths, sizes
 * and device folders from those fields. The start of a text picks its reader: the device prefix
 * first, then "http", and a computer path for the rest. Device parts are quoted when written and
 * unquoted when read, so quotePart and unquotePart must change together.
 */
#include "jobs/locurl.h"

#include "base/utf8_text.h"

#include <charconv>

namespace
{
const juce::String devicePrefix ("am://dev");

bool needsEscaping (const juce::String& part)
{
    return part.containsChar (':') || part.containsChar ('"');
}

// A part such as a"b becomes "a""b". Quotes must be doubled before the outer pair goes on, or the
// reader could not tell the two apart.
juce::String quotePart (const juce::String& part)
{
    if (needsEscaping (part))
        return "\"" + part.replace ("\"", "\"\"") + "\"";
    if (part.containsChar (' '))
        return part.quoted();
    return part;
}

// Only double quotes are the string form's own: a part that merely starts with an apostrophe is
// part of the name and stays as it is.
juce::String unquotePart (const juce::String& token)
{
    // The length test keeps a lone double quote, which both starts and ends with one, from being
    // cut as if it were a pair.
    if (token.length() >= 2 && token.startsWithChar ('"') && token.endsWithChar ('"'))
        return token.substring (1, token.length() - 1).replace ("\"\"", "\"");
    return token;
}

// A device index written by toDeviceUrl: an optional minus and decimal digits within int range.
// Anything else, a missing number included, is no device.
int parseLocation (const juce::String& text)
{
    const std::string digits = text.toStdString();
    int value = 0;
    const auto* end = digits.data() + digits.size();
    // Stopping short of the end is refused too, so "12x" gives none instead of 12, and a number
    // beyond int range gives an error.
    const auto [stop, error] = std::from_chars (digits.data(), end, value);
    if (error != std::errc() || stop != end)
        return LocurlLocation::none;
    return value;
}

Locurl fromDeviceForm (const juce::String& text)
{
    const auto rest = text.substring (devicePrefix.length());
    const int at = rest.indexOfChar ('@');
    // An "@" at position 0 has no index before it, so the location is none, but the path and name
    // after it are still read.
    const int location = at > 0 ? parseLocation (rest.substring (0, at)) : LocurlLocation::none;
    const auto tail = rest.substring (at + 1); // the whole remainder when there is no "@"

    juce::StringArray tokens;
    // A ":" inside double quotes does not split, and the quotes stay on the tokens for
    // unquotePart: "/a:b":x gives "/a:b" with its quotes, then x.
    tokens.addTokens (tail, ":", "\"");
    const auto path = tokens.size() > 0 ? unquotePart (tokens[0]) : juce::String();
    const auto name = tokens.size() > 1 ? unquotePart (tokens[1]) : juce::String();
    // The text carries neither a size nor a folder mark: the size reads back as 0, and only an
    // empty name makes the place a folder.
    return { location, path, name, name.isEmpty(), 0 };
}

Locurl fromWebAddress (const juce::String& text)
{
    const juce::URL url (text);
    const auto address = url.toString (false);
    // The path keeps the query while the name leaves it out. getFullPath relies on the path being
    // the whole address.
    return { LocurlLocation::computer, address + url.getQueryString(), address, false, 0 };
}
} // namespace

juce::File computerFileFromPath (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    if (juce::File::isAbsolutePath (path))
        return juce::File (path);
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

Locurl::Locurl (int locationIn, juce::String pathIn, juce::String nameIn, bool isDirectoryIn, uint64_t sizeIn)
    : location (locationIn), path (std::move (pathIn)), name (std::move (nameIn)), valid (true), isDirectory (isDirectoryIn),
      size (sizeIn)
{
}

Locurl Locurl::fromFile (const juce::File& file)
{
    return { LocurlLocation::computer,
             file.getParentDirectory().getFullPathName(),
             file.getFileName(),
             file.isDirectory(),
             static_cast<uint64_t> (file.getSize()) };
}

Locurl Locurl::fromString (const juce::String& anyText)
{
    // Every reading below cuts the text: a string holding an overlong sequence would be cut past
    // its block.
    const auto text = textSafeToCut (anyText);
    if (text.startsWith (devicePrefix))
        return fromDeviceForm (text);
    if (text.startsWith ("http"))
        return fromWebAddress (text);
    return fromFile (computerFileFromPath (text));
}

juce::String Locurl::getSeparator() const
{
    return isComputer() ? juce::String (juce::File::getSeparatorString()) : juce::String ("/");
}

juce::String Locurl::getFullPath() const
{
    if (path.startsWith ("http"))
        return path;
    const auto separator = getSeparator();
    // A root folder already ends with the separator: "/" and "a" give "/a", not "//a".
    if (path.endsWith (separator))
        return path + name;
    return path + separator + name;
}

uint64_t Locurl::getSize() const
{
    if (! isComputer())
        return size;
    if (path.startsWith ("http"))
        return 0;
    return static_cast<uint64_t> (computerFileFromPath (getFullPath()).getSize());
}

juce::String Locurl::toString() const
{
    return isComputer() ? getFullPath() : toDeviceUrl();
}

juce::String Locurl::toDeviceUrl() const
{
    return devicePrefix + juce::String (location) + "@" + quotePart (path) + ":" + quotePart (name);
}

juce::String Locurl::rebaseFolder (const juce::String& sourceRoot, const juce::String& destinationPath) const
{
    const auto safePath = textSafeToCut (path);
    // The root is removed by length alone and not compared with the path, so the caller must pass
    // a root this path starts with. With path /home/Kit/Sub, root /home and destination /samples,
    // the rest is /Kit/Sub and the result /samples/Kit/Sub/.
    const auto rest = sourceRoot.isEmpty() ? safePath : safePath.substring (textSafeToCut (sourceRoot).length());
    auto result = destinationPath.endsWith ("/") ? destinationPath : destinationPath + "/";
    juce::StringArray parts;
    parts.addTokens (rest, juce::File::getSeparatorString(), "\"");
    for (const auto& part : parts)
        if (part.isNotEmpty())
            result << part << "/";
    return result;
}
