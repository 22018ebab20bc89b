#include "explorers/clipboard_file_list.h"

#include "base/thread_checks.h"
#include "base/utf8_text.h"
#include "explorers/x11_selection.h"
#include "jobs/computer_folder_walk.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

namespace
{
const char* const uriListTarget = "text/uri-list";
// Plain text as current programs ask for it, and as older ones do.
const char* const textTargets[] { "UTF8_STRING", "text/plain;charset=utf-8", "text/plain" };

// RFC 3986's unreserved characters and the path separator stay as they are in a URI.
bool isUnreserved (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
        || c == '~' || c == '/';
}

int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict percent-decoding: every "%" followed by two hex digits; nothing when one is not.
std::optional<std::string> percentDecoded (std::string_view text)
{
    std::string decoded;
    decoded.reserve (text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            decoded += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const auto high = hexValue (text[i + 1]);
        const auto low = hexValue (text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char> (high * 16 + low);
        i += 2;
    }
    return decoded;
}

// The local path of a file URI: "file://" with an empty or "localhost" host, then an absolute path.
std::optional<std::string> pathOfFileUri (std::string_view uri)
{
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size())
        return std::nullopt;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower (static_cast<unsigned char> (uri[i])) != scheme[i])
            return std::nullopt;
    auto rest = uri.substr (scheme.size());
    if (rest.substr (0, 9) == "localhost")
        rest = rest.substr (9);
    if (rest.empty() || rest.front() != '/')
        return std::nullopt; // another host, or no absolute path
    return percentDecoded (rest);
}

// A full path that names one file or folder: absolute, valid UTF-8 without NUL, no empty, "." or
// ".." part (a single trailing "/" of a folder is dropped).
std::optional<juce::String> acceptablePath (std::string path)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.size() < 2 || path.front() != '/' || path.find ('\0') != std::string::npos)
        return std::nullopt;
    for (size_t start = 1; start <= path.size();)
    {
        const auto end = std::min (path.find ('/', start), path.size());
        const auto part = std::string_view (path).substr (start, end - start);
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        start = end + 1;
    }
    if (! isWellFormedUtf8 (reinterpret_cast<const uint8_t*> (path.data()), path.size()))
    {
        logUnrepresentable ({ validText (path) });
        return std::nullopt;
    }
    return juce::String::fromUTF8 (path.data(), static_cast<int> (path.size()));
}
} // namespace

juce::MemoryBlock toNulSeparatedFileList (const juce::StringArray& paths)
{
    juce::MemoryBlock block;
    for (const auto& path : paths)
    {
        const auto* utf8 = path.toRawUTF8();
        block.append (utf8, std::strlen (utf8) + 1);
    }
    return block;
}

juce::String makeFileUriList (const juce::StringArray& paths)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string list;
    for (const auto& path : paths)
    {
        list += "file://";
        for (const auto* c = path.toRawUTF8(); *c != 0; ++c)
        {
            const auto byte = static_cast<unsigned char> (*c);
            if (isUnreserved (byte))
                list += static_cast<char> (byte);
            else
                list += { '%', hex[byte >> 4], hex[byte & 15] };
        }
        list += "\r\n";
    }
    return juce::String::fromUTF8 (list.data(), static_cast<int> (list.size()));
}

juce::StringArray readClipboardFileList (const char* data, size_t size, bool isUriList)
{
    juce::StringArray paths;
    if (size > maxClipboardFileListBytes)
        return paths;
    const std::string_view text (data, size);
    for (size_t start = 0; start < text.size();)
    {
        const auto end = std::min (text.find ('\n', start), text.size());
        auto line = text.substr (start, end - start);
        start = end + 1;
        if (! line.empty() && line.back() == '\r')
            line.remove_suffix (1);
        if (line.empty() || line.front() == '#')
            continue;

        std::optional<std::string> path;
        if (line.front() == '/' && ! isUriList)
            path = std::string (line);
        else
            path = pathOfFileUri (line);
        if (path)
            if (auto accepted = acceptablePath (std::move (*path)))
                paths.add (*accepted);
    }
    return paths;
}

bool copyFilesToClipboard (const juce::StringArray& paths)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto text = paths.joinIntoString ("\n");
    std::map<std::string, std::string> content { { uriListTarget, makeFileUriList (paths).toStdString() } };
    for (const auto* target : textTargets)
        content[target] = text.toStdString();
    return X11Selection::offer (std::move (content));
}

juce::StringArray getFilesFromClipboard()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Some owners hand their one content over for any target asked: ask for a file list only when
    // the owner names one. No answer to "TARGETS" (no owner, or one that hangs) ends the paste at once,
    // so a hanging owner holds the window for one wait only.
    const auto offered = X11Selection::targets();
    if (! offered)
        return {};
    const auto offers = [&offered] (const char* target) { return std::find (offered->begin(), offered->end(), target) != offered->end(); };

    if (offers (uriListTarget))
        if (const auto list = X11Selection::request (uriListTarget, maxClipboardFileListBytes))
            return readClipboardFileList (list->data(), list->size(), true);
    for (const auto* target : textTargets)
        if (offers (target))
            if (const auto text = X11Selection::request (target, maxClipboardFileListBytes))
                return readClipboardFileList (text->data(), text->size(), false);
    return {};
}
