// Arbitrary bytes as a hand-over message from another launch, then the unquoting of what it
// carries; and arbitrary bytes as one path through the whole hand-over, which must give them back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/instance_hand_over.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto text = HandOver::decode (data, size))
    {
        const auto path = unquoteCommandLine (*text);
        if (path.length() > text->length())
            std::abort();
    }

    // The bytes after a header of their own length: the framing accepts every valid path.
    std::vector<uint8_t> framed { static_cast<uint8_t> (size >> 24), static_cast<uint8_t> (size >> 16), static_cast<uint8_t> (size >> 8),
                                  static_cast<uint8_t> (size) };
    framed.insert (framed.end(), data, data + size);
    if (const auto path = HandOver::decode (framed.data(), framed.size()))
    {
        // The string holds exactly the bytes, and JUCE's copies of its parts, which step through it
        // in different ways and re-encode some of it, give back the same bytes.
        const auto bytes = path->toStdString();
        if (bytes != std::string (reinterpret_cast<const char*> (data), size) || path->substring (1).length() + (size > 0 ? 1 : 0) != path->length()
            || (*path + "x").dropLastCharacters (1).toStdString() != bytes
            || (! bytes.ends_with ('/') && (*path + "/").trimCharactersAtEnd ("/").toStdString() != bytes)
            || static_cast<int> (path->toUTF32().length()) != path->length())
            std::abort();
        const auto message = HandOver::encode (commandLineForPath (bytes));
        const auto handed = HandOver::decode (message.data(), message.size());
        if (bytes.size() + 2 <= HandOver::maxTextBytes && ! bytes.empty() && (! handed || unquoteCommandLine (*handed).toStdString() != bytes))
            std::abort();
    }
    return 0;
}
