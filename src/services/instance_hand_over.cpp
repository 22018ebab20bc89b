/*
 * Turns the arguments of a launch into one absolute path and carries it as a framed message. The
 * functions pair up: decode undoes encode, and unquoteCommandLine undoes commandLineForPath.
 * Everything works on raw bytes, since any re-encoding on the way could name a different file.
 */
#include "services/instance_hand_over.h"

#include <cerrno>

#include <unistd.h>

#include "base/utf8_text.h"

namespace HandOver
{
std::vector<uint8_t> encode (std::string_view text)
{
    const auto length = static_cast<uint32_t> (text.size());
    std::vector<uint8_t> bytes;
    bytes.reserve (headerBytes + text.size());
    // Highest byte first: a length of 258 is sent as 0, 0, 1, 2.
    for (const int shift : { 24, 16, 8, 0 })
        bytes.push_back (static_cast<uint8_t> (length >> shift));
    for (const auto c : text)
        bytes.push_back (static_cast<uint8_t> (c));
    return bytes;
}

uint32_t declaredLength (const uint8_t* header)
{
    // Widened before shifting, because a byte promotes to int and a shift by 24 could reach its
    // sign bit.
    return (static_cast<uint32_t> (header[0]) << 24) | (static_cast<uint32_t> (header[1]) << 16)
        | (static_cast<uint32_t> (header[2]) << 8) | static_cast<uint32_t> (header[3]);
}

std::optional<juce::String> decode (const uint8_t* data, size_t size)
{
    if (data == nullptr || size < headerBytes)
        return std::nullopt;

    const auto length = declaredLength (data);
    // The subtraction cannot wrap, as shorter input has already returned. Trailing bytes are
    // refused just like missing ones.
    if (length > maxTextBytes || length != size - headerBytes)
        return std::nullopt;

    return stringHoldingBytes (std::string_view (reinterpret_cast<const char*> (data + headerBytes), length));
}
} // namespace HandOver

std::optional<std::string> absolutePathFromArguments (const std::vector<std::string>& arguments, std::string_view folder)
{
    std::string path;
    for (size_t i = 0; i < arguments.size(); ++i)
        path += (i == 0 ? "" : " ") + arguments[i];
    // No arguments give an empty path, which is a result and not a failure.
    if (path.empty() || path.starts_with ('/'))
        return path;
    if (! folder.starts_with ('/'))
        return std::nullopt;
    return std::string (folder) + (folder.ends_with ('/') ? "" : "/") + path;
}

std::string workingFolder()
{
    std::vector<char> buffer (4096);
    for (;;)
    {
        if (::getcwd (buffer.data(), buffer.size()) != nullptr)
            return buffer.data();
        // ERANGE means that the buffer was too small; other errors would not go away with a larger
        // one. Doubling ends after a try with 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize (buffer.size() * 2);
    }
}

std::string commandLineForPath (std::string_view path)
{
    if (path.empty())
        return {};
    // Inner quotes need no escaping, because unquoting drops just one quote at each end: "a"b"
    // gives a"b.
    return "\"" + std::string (path) + "\"";
}

juce::String unquoteCommandLine (const juce::String& commandLine)
{
    // On the bytes: some of JUCE's string functions re-encode what is not UTF-8, which would name
    // another file.
    std::string_view text (commandLine.toRawUTF8());
    if (! text.starts_with ('"') && ! text.starts_with ('\''))
        return commandLine;

    text.remove_prefix (1);
    if (text.ends_with ('"') || text.ends_with ('\''))
        text.remove_suffix (1);
    if (text.empty())
        return {};
    return juce::String (juce::CharPointer_UTF8 (text.data()), juce::CharPointer_UTF8 (text.data() + text.size()));
}
